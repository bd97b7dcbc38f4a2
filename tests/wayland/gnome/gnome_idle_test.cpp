// vortigrid-wayland --idle under GNOME's compositor (with-mutter: mutter headless on a private
// session bus): its idle monitor, input through its remote desktop, a session manager's
// inhibitor. mutter lets a plain client take no screenshot, so the program's own protocol trace
// (WAYLAND_DEBUG) and its --print-fps lines show when it shows, draws and hides.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "idle_session.h"

namespace {

using idletest::Count;
using idletest::LineHelper;
using idletest::Since;
using idletest::WaitFor;
using linuxtest::ChildProcess;

// The full-screen fallback's window made and taken away; a key reaches the saver once its window
// has the keyboard, a moment after it mapped.
int Shows(const ChildProcess& saver) { return idletest::FullScreenShows(saver); }
int Hides(const ChildProcess& saver) { return idletest::FullScreenHides(saver); }
int KeyboardEnters(const ChildProcess& saver) {
    return idletest::TraceLines(saver, "wl_keyboard@", ".enter(");
}
int FramesAsked(const ChildProcess& saver) { return Count(saver.Err(), ".frame(new id"); }
int RateLines(const ChildProcess& saver) { return Count(saver.Err(), " frames per second ("); }

// mutter makes the remote desktop's keyboard and pointer on their first use; a key or move then
// goes where the focus was before the device existed. The desk's devices exist before the saver
// shows, as a user's do.
void MakeDevices(LineHelper& desk) {
    ASSERT_TRUE(desk.WaitReady()) << desk.Out();
    ASSERT_TRUE(desk.Send("key 42"));
    ASSERT_TRUE(desk.Send("move 1 0"));
}

TEST(GnomeIdle, ShowsOnceIdleSmallMovesAddUpAKeyHidesItAndItComesAgain) {
    LineHelper desk({REMOTE_DESKTOP_PATH});
    MakeDevices(desk);
    const auto start = idletest::Clock::now();
    ChildProcess saver({VORTIGRID_WAYLAND_PATH, "--idle", "2"}, {{"WAYLAND_DEBUG", "client"}});
    ASSERT_TRUE(saver.started());

    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_EQ(Shows(saver), 0) << "shown before the seat was idle for 2 s";
    ASSERT_TRUE(WaitFor([&] { return Shows(saver) == 1; }, 8.0));
    EXPECT_GE(Since(start), 1.8);
    // It draws: frame after frame on the display's refresh.
    EXPECT_TRUE(WaitFor([&] { return FramesAsked(saver) >= 20; }, 5.0));

    // The pointer was there before the window mapped: mutter reports it at enter from the middle
    // of the window's animation. A jolt of one pixel leaves the saver, and five more end it.
    ASSERT_TRUE(desk.Send("move 1 0"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(Hides(saver), 0) << "a 1-pixel move hid it";
    ASSERT_TRUE(desk.Send("move 5 0"));
    EXPECT_TRUE(WaitFor([&] { return Hides(saver) == 1; }, 3.0)) << "6 pixels in all did not";
    EXPECT_TRUE(saver.Running());

    const auto moved = idletest::Clock::now();
    ASSERT_TRUE(WaitFor([&] { return Shows(saver) == 2; }, 8.0)) << "not shown again";
    EXPECT_GE(Since(moved), 1.5);
    ASSERT_TRUE(WaitFor([&] { return KeyboardEnters(saver) == 2; }, 3.0));
    ASSERT_TRUE(desk.Send("key 30"));
    EXPECT_TRUE(WaitFor([&] { return Hides(saver) == 2; }, 3.0)) << "a key did not hide it";

    kill(saver.pid(), SIGTERM);
    EXPECT_EQ(saver.Wait(std::chrono::seconds(5)), 0);
}

TEST(GnomeIdle, ASessionManagerInhibitorKeepsItAwayUntilItIsLifted) {
    LineHelper desk({REMOTE_DESKTOP_PATH});
    MakeDevices(desk);
    // Appearing after mutter, as a session manager restarted while a video plays.
    LineHelper manager({SESSION_MANAGER_PATH, "8"});
    ASSERT_TRUE(manager.WaitReady()) << manager.Out();
    ASSERT_TRUE(desk.Send("key 42"));
    ChildProcess saver({VORTIGRID_WAYLAND_PATH, "--idle", "2", "--print-fps"});
    ASSERT_TRUE(saver.started());

    // Twice the idle time and the first rate line's second: nothing drawn.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    EXPECT_EQ(RateLines(saver), 0) << "drawn while the session manager inhibited idle";

    ASSERT_TRUE(manager.Send("0"));
    const auto lifted = idletest::Clock::now();
    ASSERT_TRUE(WaitFor([&] { return RateLines(saver) >= 1; }, 8.0)) << "not shown once lifted";
    EXPECT_GE(Since(lifted), 1.5);  // 2 s of idle, then a second of drawing before the line

    kill(saver.pid(), SIGINT);
    EXPECT_EQ(saver.Wait(std::chrono::seconds(5)), 0);
    EXPECT_EQ(linuxtest::LineCount(saver.Err()), RateLines(saver)) << saver.Err();
}

// The session ending: mutter and its bus go while the saver shows.
TEST(GnomeSessionEnd, TheCompositorAndBusGoingEndItWith0) {
    const char* mutter = std::getenv("VORTIGRID_TEST_MUTTER_PID");
    const char* bus = std::getenv("VORTIGRID_TEST_BUS_PID");
    ASSERT_TRUE(mutter && bus) << "run through tests/wayland/support/with-mutter";
    LineHelper desk({REMOTE_DESKTOP_PATH});
    MakeDevices(desk);
    ChildProcess saver({VORTIGRID_WAYLAND_PATH, "--idle", "1", "--print-fps"});
    ASSERT_TRUE(WaitFor([&] { return RateLines(saver) >= 1; }, 8.0)) << saver.Err();

    kill(std::atoi(mutter), SIGTERM);
    kill(std::atoi(bus), SIGTERM);
    EXPECT_EQ(saver.Wait(std::chrono::seconds(10)), 0);
    EXPECT_EQ(linuxtest::LineCount(saver.Err()), RateLines(saver)) << saver.Err();
}

}  // namespace
