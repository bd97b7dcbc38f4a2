// A saver window whose scene cannot start, for real: Wine on an X server without GLX offers no
// OpenGL pixel format. The user is told in an "Error" box (dismissed here from a second thread, as
// the user would), the window is still created, and the loop is asked to end.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "child_run.h"
#include "saver_chain.h"
#include "win32/render_target.h"
#include "win_process.h"

namespace {

TEST(SceneWithoutOpenGl, TheWindowIsCreatedAndTheLoopAskedToEnd) {
    hosttest::ResetHost();
    std::atomic<bool> done{false};
    testsupport::SeenBox box;
    const DWORD self = GetCurrentThreadId();
    std::thread user([&] { box = testsupport::DismissBox(self, "Error", done); });
    HWND window = hosttest::CreateSaverWindow(true, {0, 0, 640, 480});
    done = true;
    user.join();

    ASSERT_NE(window, nullptr) << "creation still succeeds";
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(hostState.mainWindow, window);
    ASSERT_TRUE(box.found) << "the user is told";
    EXPECT_FALSE(box.owned) << "the box has no owner";
    std::printf("the box said: %s\n", box.text.c_str());
    EXPECT_TRUE(hosttest::TakeQuit()) << "the loop is asked to end";

    // No scene runs: no render context, no frame timer.
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    Sleep(50);
    MSG tick;
    EXPECT_FALSE(PeekMessageA(&tick, window, WM_TIMER, WM_TIMER, PM_NOREMOVE));
}

}  // namespace

int main(int argc, char** argv) { return hosttest::RunTestsWithUnmanagedWindows(argc, argv); }
