// The real program, started as the display settings would, runs full screen and ends on input.
#include <gtest/gtest.h>

#include "win_process.h"

TEST(Smoke, FullScreenStartsAndEndsOnAKey) {
    testsupport::ChildProcess saver;
    ASSERT_TRUE(saver.Start("\"" + testsupport::SaverPath() + "\" /s"));
    HWND window =
        testsupport::WaitForWindow(saver.id(), "WindowsScreenSaverClass", "Screen Saver", 10000);
    ASSERT_NE(window, nullptr);
    PostMessageA(window, WM_KEYDOWN, 'A', 0);
    DWORD code = 12345;
    ASSERT_TRUE(saver.WaitExit(10000, &code));
    EXPECT_EQ(code, 0u);
}
