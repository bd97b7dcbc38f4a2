// vortigrid-wayland --idle under sway (its idle protocol, an idle inhibitor), under weston (no idle
// signal at all) and its options. The sway cases share one headless sway (with-sway).
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "child_process.h"
#include "idle_session.h"
#include "picture_files.h"

namespace {

using idletest::Since;
using idletest::WaitFor;
using linuxtest::ChildProcess;

const std::vector<std::string> kOutputs = {"HEADLESS-1", "HEADLESS-2"};

bool Shows(const std::string& output) {
    return idletest::ShowsLattice(idletest::OutputPicture(output));
}

bool EveryOutputShows() {
    for (const auto& output : kOutputs)
        if (!Shows(output)) return false;
    return true;
}

bool NoOutputShows() {
    for (const auto& output : kOutputs)
        if (Shows(output)) return false;
    return true;
}

class SwayIdleMode : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // A second output of another size: the saver covers every one.
        linuxtest::Run({"/usr/bin/swaymsg", "create_output"});
        linuxtest::Run({"/usr/bin/swaymsg", "output", "HEADLESS-2", "mode", "800x600@60Hz"});
    }
};

TEST_F(SwayIdleMode, ShowsOnEveryOutputOnceIdleHidesOnAKeyAndComesAgain) {
    const auto start = idletest::Clock::now();
    ChildProcess saver({VORTIGRID_WAYLAND_PATH, "--idle", "2"});
    ASSERT_TRUE(saver.started());
    // The desktop's own idle command, as its blanking or lock: the saver holds no inhibitor.
    linuxtest::TemporaryFolder folder;
    const std::string blanked = folder / "blanked";
    ChildProcess desktopIdle({"/usr/bin/swayidle", "timeout", "4", "touch " + blanked});

    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_TRUE(NoOutputShows()) << "shown before the seat was idle for 2 s";
    ASSERT_TRUE(WaitFor(EveryOutputShows, 8.0)) << saver.Err();
    EXPECT_GE(Since(start), 1.9);
    EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(blanked); }, 6.0))
        << "the desktop did not go idle while the saver showed";
    EXPECT_TRUE(Shows("HEADLESS-1"));

    ASSERT_EQ(linuxtest::Run({"/usr/bin/wtype", "-s", "200", "a"}).code, 0);
    const auto keyed = idletest::Clock::now();
    EXPECT_TRUE(WaitFor(NoOutputShows, 3.0)) << "a key did not hide it";
    EXPECT_TRUE(saver.Running()) << "a key ended the program";

    ASSERT_TRUE(WaitFor(EveryOutputShows, 8.0)) << "not shown again after the next idle spell";
    EXPECT_GE(Since(keyed), 1.5);

    kill(saver.pid(), SIGTERM);
    EXPECT_EQ(saver.Wait(std::chrono::seconds(5)), 0);
    EXPECT_EQ(saver.Err(), "");
    EXPECT_TRUE(WaitFor(NoOutputShows, 2.0)) << "its surfaces outlived it";
}

TEST_F(SwayIdleMode, AnIdleInhibitorKeepsItAwayUntilItGoes) {
    auto window = std::make_unique<ChildProcess>(
        std::vector<std::string>{VORTIGRID_TEST_WINDOW_PATH, "404040", "--inhibit-idle"});
    ASSERT_TRUE(WaitFor([&] { return idletest::Count(window->Out(), "ready\n") == 1; }, 5.0))
        << window->Err();
    ChildProcess saver({VORTIGRID_WAYLAND_PATH, "--idle", "2"});
    ASSERT_TRUE(saver.started());

    // Twice the idle time, looked at all along.
    EXPECT_FALSE(WaitFor([] { return Shows("HEADLESS-1") || Shows("HEADLESS-2"); }, 4.0, 0.3))
        << "shown while a window held an idle inhibitor";

    window.reset();  // killed: its inhibitor goes with its connection
    const auto gone = idletest::Clock::now();
    ASSERT_TRUE(WaitFor(EveryOutputShows, 8.0)) << "not shown once the inhibitor went";
    EXPECT_GE(Since(gone), 1.5);

    kill(saver.pid(), SIGINT);
    EXPECT_EQ(saver.Wait(std::chrono::seconds(5)), 0);
    EXPECT_EQ(saver.Err(), "");
}

// Without --seed each showing takes a seed of its own from the clock. At one step a second, a
// showing's third picture is its frame 3 (each is on screen long enough to be photographed), and
// one seed draws the same frame 3 every time. Two clock seeds can meet by chance (the seed is
// minute + second + milliseconds), so a third showing is looked at before that counts.
TEST_F(SwayIdleMode, EachShowingTakesASeedOfItsOwn) {
    ChildProcess saver({VORTIGRID_WAYLAND_PATH, "--idle", "1", "--delay", "1000000",
                        "--only-output", "HEADLESS-1"});
    ASSERT_TRUE(saver.started());
    const auto thirdPicture = [] {
        std::vector<std::vector<unsigned char>> seen;
        WaitFor(
            [&] {
                const linuxtest::Rgba shot = idletest::OutputPicture("HEADLESS-1");
                if (!idletest::ShowsLattice(shot)) return false;
                if (seen.empty() || shot.pixels != seen.back()) seen.push_back(shot.pixels);
                return seen.size() == 3;
            },
            8.0, 0.05);
        return seen.size() == 3 ? seen.back() : std::vector<unsigned char>();
    };
    std::vector<std::vector<unsigned char>> showings;
    for (int showing = 1; showing <= 3; ++showing) {
        SCOPED_TRACE(showing);
        ASSERT_TRUE(WaitFor([] { return Shows("HEADLESS-1"); }, 8.0)) << saver.Err();
        showings.push_back(thirdPicture());
        ASSERT_FALSE(showings.back().empty()) << "no frame 3 on the output";
        ASSERT_EQ(linuxtest::Run({"/usr/bin/wtype", "-s", "200", "a"}).code, 0);
        ASSERT_TRUE(WaitFor([] { return !Shows("HEADLESS-1"); }, 3.0)) << "a key did not hide it";
        if (showings.back() != showings.front()) break;
    }
    EXPECT_NE(showings.back(), showings.front()) << "every showing drew the same frames";

    kill(saver.pid(), SIGTERM);
    EXPECT_EQ(saver.Wait(std::chrono::seconds(5)), 0);
    EXPECT_EQ(saver.Err(), "");
}

// weston offers neither idle protocol, and the environment here names no session bus.
TEST(WestonIdleMode, NoIdleSignalIsOneLineAndExit1) {
    linuxtest::TemporaryFolder runtime;
    ChildProcess weston({"/usr/bin/weston", "--backend=headless-backend.so", "--use-pixman",
                         "--width=320", "--height=240", "--idle-time=0", "--socket=idle-test"},
                        {{"XDG_RUNTIME_DIR", runtime.path()}, {"WAYLAND_DISPLAY", std::nullopt}});
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(runtime / "idle-test"); }, 10.0))
        << weston.Err();
    const linuxtest::Environment session = {{"WAYLAND_DISPLAY", runtime / "idle-test"},
                                            {"XDG_RUNTIME_DIR", runtime.path()},
                                            {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}};
    // The limits themselves are accepted: the program gets as far as looking for a signal.
    for (const char* seconds : {"1", "86400"}) {
        SCOPED_TRACE(seconds);
        const auto run = linuxtest::Run({VORTIGRID_WAYLAND_PATH, "-idle", seconds}, session,
                                        std::chrono::seconds(20));
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(linuxtest::LineCount(run.err), 1) << run.err;
        for (const char* missing :
             {"ext_idle_notifier_v1", "org_kde_kwin_idle", "org.gnome.Mutter.IdleMonitor"})
            EXPECT_NE(run.err.find(missing), std::string::npos) << run.err;
    }
}

TEST(IdleModeOptions, UsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {"--idle", "0"},
        {"--idle", "86401"},
        {"--idle", "x"},
        {"--idle", "-5"},
        {"--idle"},
        {"--idle", "2", "--wallpaper"},
        {"-wallpaper", "-idle", "2"},
        {"--idle", "2", "--frame", "5"},
        {"--frames", "10", "--idle", "2"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> argv = {VORTIGRID_WAYLAND_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto run = linuxtest::Run(argv, {{"WAYLAND_DISPLAY", "/nonexistent/socket"}});
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.err.find("usage: vortigrid-wayland"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
