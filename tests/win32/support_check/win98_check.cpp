// The test set-up itself, checked on the real platform: a program that Wine is told to treat as
// Windows 98 really sees the 9x family, and the stand-ins really load from the system directory.
#include <gtest/gtest.h>

#include "win9x.h"

TEST(Win9xSetUp, ChildSeesWindows98AndLoadsTheStandIn) {
    ASSERT_TRUE(testsupport::PretendWin98For("win98_probe.exe"));
    ASSERT_TRUE(testsupport::InstallMprStandIn());
    const std::string log = testsupport::StartStandInLog("setup");
    testsupport::ChildProcess probe;
    ASSERT_TRUE(probe.Start("\"" + testsupport::WindowsPath(VORTIGRID_PROBE) + "\""));
    DWORD code = 0;
    ASSERT_TRUE(probe.WaitExit(20000, &code));
    EXPECT_EQ(code, 1u) << "platform id seen by the probe";
    const auto lines = testsupport::ReadStandInLog(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("loaded ", 0), 0u);
    EXPECT_EQ(lines[1], "PwdChangePasswordA SCRSAVE 0 0 0");
}
