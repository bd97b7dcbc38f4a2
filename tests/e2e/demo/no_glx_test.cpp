// The demonstration on an X server without GLX (see CMakeLists.txt), where Wine finds no OpenGL
// pixel format at all: the real program says so in its "Error" box, owned by no window, and once
// the box is dismissed it ends by itself with 0.
#include <gtest/gtest.h>

#include <initializer_list>

#include "demo_driver.h"

using namespace demotest;

TEST(DemonstrationWithoutGlx, ErrorBoxWithoutOwnerThenExitZero) {
    for (const char* tail : {"/c", ""}) {
        SCOPED_TRACE(std::string("command tail \"") + tail + "\"");
        testsupport::ChildProcess demo;
        ASSERT_TRUE(demo.Start("\"" + testsupport::SaverPath() + "\"" +
                               (*tail ? std::string(" ") + tail : "")));
        HWND box = WaitForBox(demo.id(), "Error", 20000);
        ASSERT_NE(box, nullptr) << "no Error box";
        EXPECT_EQ(MessageBoxText(box),
                  "ChoosePixelFormat() failed:  Cannot find a suitable pixel format.");
        EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
        // Its own display: real input disturbs no other test.
        ASSERT_TRUE(BringToFront(box));
        Tap(VK_RETURN);
        DWORD code = 12345;
        ASSERT_TRUE(demo.WaitExit(10000, &code)) << "still running after the Error box";
        EXPECT_EQ(code, 0u);
    }
}
