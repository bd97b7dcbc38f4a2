// The Wayland saver under real compositors: a headless sway per group of tests (with-sway), and
// weston's headless back end for the compositor without layer shell. What each output shows is
// photographed (grim, weston's screenshooter) and held to vortigrid-render's frame.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "buffer_scale.h"
#include "compositor_session.h"
#include "pace.h"
#include "test_clients.h"

namespace {

using namespace waylandtest;

// Every output is set to its size by the test that uses it; the group's sway starts with one.
void SetMode(const std::string& output, int width, int height, int scale = 1) {
    const Finished done = Swaymsg({"output", output, "mode",
                                   std::to_string(width) + "x" + std::to_string(height) + "@60Hz",
                                   "scale", std::to_string(scale)});
    ASSERT_EQ(done.code, 0) << done.out << done.err;
}

// The process holds the signal back for its loop to read (SigBlk of /proc/PID/status).
bool Blocks(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigBlk:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// Ends a saver that should still be running with SIGTERM: exit 0, nothing on standard error.
// A signal that came before the saver blocked it would end it as a signal does (143), so the
// signal waits for that: the picture on the output may still be an earlier saver's.
void ExpectEndsOnSignal(ChildProcess& saver, int signal = SIGTERM) {
    ASSERT_TRUE(saver.Running()) << "the saver ended by itself: " << saver.Err();
    ASSERT_TRUE(WaitFor([&] { return Blocks(saver.pid(), signal); }, 5s));
    kill(saver.pid(), signal);
    EXPECT_EQ(saver.Wait(5s), 0);
    EXPECT_EQ(saver.Err(), "");
}

// ---- pictures (one sway, HEADLESS-1 at each case's size)

struct PictureCase {
    const char* what;
    std::uint32_t seed;
    std::uint64_t frame;
    int width, height;
};

TEST(SwayPictures, EachCaseIsTheRenderersFrame) {
    const PictureCase cases[] = {
        {"the first frame, no turn", 879, 1, 640, 480},
        {"turned", 879, 5001, 640, 480},
        {"turned further", 1117, 40001, 640, 480},
        {"a later cycle's colour", 879, 88251, 640, 480},
        {"an output that is not 4:3", 2, 123457, 800, 450},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetMode("HEADLESS-1", c.width, c.height);
        ChildProcess saver(
            Saver({"--seed", std::to_string(c.seed), "--frame", std::to_string(c.frame)}));
        ExpectShowsFrame("HEADLESS-1", c.seed, c.frame, c.width, c.height);
        ExpectEndsOnSignal(saver);
    }
}

// At scale 2 the output's 640x480 pixels are 320x240 logical ones: the buffer must still have
// every pixel, so the photograph is the renderer's 640x480 frame, not a 320x240 one enlarged.
TEST(SwayPictures, ScaledOutputGetsItsOwnPixels) {
    SetMode("HEADLESS-1", 640, 480, 2);
    ChildProcess saver(Saver({"--seed", "879", "--frame", "5001"}));
    ExpectShowsFrame("HEADLESS-1", 879, 5001, 640, 480);
    ExpectEndsOnSignal(saver);
    SetMode("HEADLESS-1", 640, 480, 1);
}

// An output that appears while the saver runs is covered at once, with its own size; the first
// keeps its picture. A saver started with both covers both.
TEST(SwayPictures, EveryOutputItsOwnPictureAndNewOnesAtOnce) {
    SetMode("HEADLESS-1", 640, 480);
    {
        ChildProcess saver(Saver({"--seed", "31", "--frame", "2000"}));
        ExpectShowsFrame("HEADLESS-1", 31, 2000, 640, 480);
        ASSERT_EQ(Swaymsg({"create_output"}).code, 0);
        SetMode("HEADLESS-2", 800, 600);
        const auto took = ExpectShowsFrame("HEADLESS-2", 31, 2000, 800, 600);
        EXPECT_LT(took.count(), 1000)
            << "the new output was covered only after " << took.count() << " ms";
        ExpectShowsFrame("HEADLESS-1", 31, 2000, 640, 480);
        ExpectEndsOnSignal(saver);
    }
    ChildProcess saver(Saver({"--seed", "32", "--frame", "3000"}));
    ExpectShowsFrame("HEADLESS-1", 32, 3000, 640, 480);
    ExpectShowsFrame("HEADLESS-2", 32, 3000, 800, 600);
    ExpectEndsOnSignal(saver, SIGINT);
}

TEST(SwayPictures, OnlyOutputCoversThatOneAndNeedsIt) {
    // HEADLESS-2 exists from the test before; only it is covered.
    ChildProcess saver(Saver({"--seed", "33", "--frame", "10", "--only-output", "HEADLESS-2"}));
    ExpectShowsFrame("HEADLESS-2", 33, 10, 800, 600);
    // sway's own background there: one colour, no lattice (once the saver before this one is
    // gone from it; this one never draws there).
    TemporaryFolder folder;
    const bool plain = WaitFor(
        [&] {
            linuxtest::Rgba first;
            if (!Photograph("HEADLESS-1", folder / "first.png", &first)) return false;
            for (std::size_t p = 4; p < first.pixels.size(); ++p)
                if (first.pixels[p] != first.pixels[p % 4]) return false;
            return true;
        },
        3s);
    EXPECT_TRUE(plain) << "an output not asked for was drawn on";
    ExpectEndsOnSignal(saver);

    // A name is the whole name: a part of HEADLESS-1's or HEADLESS-2's names is none of them.
    for (const char* name : {"DP-9", "HEADLESS", "HEADLESS-", "EADLESS-2"}) {
        SCOPED_TRACE(name);
        const Finished missing = linuxtest::Run(Saver({"--only-output", name}), {}, 10s);
        EXPECT_EQ(missing.code, 1);
        EXPECT_EQ(linuxtest::LineCount(missing.err), 1) << missing.err;
        EXPECT_NE(missing.err.find(std::string("\"") + name + "\""), std::string::npos)
            << missing.err;
    }
}

// ---- pace and input (one sway, HEADLESS-1 at 640x480; a virtual pointer on its seat)

class SwayInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SetMode("HEADLESS-1", 640, 480);
        pointer = virtual_pointer_open();
    }
    static void TearDownTestSuite() { virtual_pointer_close(pointer); }
    void SetUp() override { ASSERT_NE(pointer, nullptr) << "no virtual pointer from sway"; }
    static virtual_pointer* pointer;
};
virtual_pointer* SwayInput::pointer = nullptr;

// One step per delay of real time, whatever the drawn rate, from frame 1 when the saver shows:
// 300 steps of 10 ms last about 3 s, and 2 steps of a second last a second (a showing that began
// at frame 2 would end at once).
TEST_F(SwayInput, FramesKeepTheSaversPace) {
    const struct {
        std::vector<std::string> args;
        double least, most;
    } cases[] = {
        {{"--frames", "300", "--seed", "5"}, 2.9, 4.0},
        {{"--frames", "2", "--delay", "1000000", "--seed", "5"}, 0.95, 2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto start = std::chrono::steady_clock::now();
        const Finished done = linuxtest::Run(Saver(c.args), {}, 20s);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(done.code, 0);
        EXPECT_EQ(done.err, "");
        EXPECT_GT(seconds, c.least);
        EXPECT_LT(seconds, c.most);
    }
}

// --delay sets the pace: 100 steps of 20 ms are 2 s.
TEST_F(SwayInput, DelaySetsThePace) {
    const auto start = std::chrono::steady_clock::now();
    const Finished done =
        linuxtest::Run(Saver({"--frames", "100", "--delay", "20000", "--print-fps"}), {}, 20s);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(done.code, 0);
    EXPECT_GT(seconds, 1.9);
    EXPECT_LT(seconds, 3.0);
    // The drawn rate, once a second for the output.
    EXPECT_NE(done.err.find("vortigrid-wayland: HEADLESS-1: "), std::string::npos) << done.err;
    EXPECT_NE(done.err.find(" frames per second ("), std::string::npos) << done.err;
}

// sway gives a surface that maps under a still pointer no pointer focus until the pointer moves:
// a move of nothing puts it over the saver, as a hand resting on the mouse does.
void PointOverSaver(virtual_pointer* pointer) { ASSERT_TRUE(virtual_pointer_move(pointer, 0, 0)); }

struct EndingCase {
    const char* what;
    std::function<void(virtual_pointer*)> act;
};

// A still saver, shown once its output holds its picture (a photograph can still show the
// saver before it, until sway draws the output again).
std::unique_ptr<ChildProcess> ShowStill(std::uint32_t seed) {
    auto saver =
        std::make_unique<ChildProcess>(Saver({"--seed", std::to_string(seed), "--frame", "100"}));
    ExpectShowsFrame("HEADLESS-1", seed, 100, 640, 480);
    return saver;
}

TEST_F(SwayInput, InputEndsItQuietly) {
    const EndingCase cases[] = {
        {"a key", [](virtual_pointer*) { EXPECT_EQ(TypeKey().code, 0); }},
        {"a click", [](virtual_pointer* p) { EXPECT_TRUE(virtual_pointer_click(p)); }},
        {"a scroll", [](virtual_pointer* p) { EXPECT_TRUE(virtual_pointer_scroll(p)); }},
        {"a move of 5 pixels at once", [](virtual_pointer* p) { virtual_pointer_move(p, 3, -2); }},
    };
    std::uint32_t seed = 70;
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto saver = ShowStill(++seed);
        PointOverSaver(pointer);
        ASSERT_TRUE(saver->Running()) << saver->Err();
        c.act(pointer);
        EXPECT_EQ(saver->Wait(5s), 0);
        EXPECT_EQ(saver->Err(), "");
    }
}

// Small moves add up from where the pointer was when the saver showed, in any direction, as a
// displacement: a hand shaking back and forth stays within it; 4 pixels away leave it, the
// next one takes it past 4.
TEST_F(SwayInput, PointerMovesAddUpPastFourPixels) {
    const auto saver = ShowStill(80);
    PointOverSaver(pointer);
    const struct {
        double dx, dy;
        const char* away;  // the displacement after the move
    } moves[] = {{3, 0, "3"},  {-3, 0, "0, 6 moved,"}, {3, 0, "3, 9 moved,"},
                 {-1, 0, "2"}, {0, -1, "3"},           {1, 0, "4"}};
    for (const auto& move : moves) {
        ASSERT_TRUE(virtual_pointer_move(pointer, move.dx, move.dy));
        std::this_thread::sleep_for(150ms);
        ASSERT_TRUE(saver->Running()) << "ended " << move.away << " pixels away: " << saver->Err();
    }
    ASSERT_TRUE(virtual_pointer_move(pointer, 0, -1));
    EXPECT_EQ(saver->Wait(5s), 0) << "not ended 5 pixels away";
    EXPECT_EQ(saver->Err(), "");
}

// The key that started it (Enter in a terminal) is still down when the saver gets the keyboard:
// its release is not a press, and does not end it; the next key does.
TEST_F(SwayInput, KeyDownBeforeItShowedDoesNotEndIt) {
    ChildProcess held(
        {"/usr/bin/wtype", "-s", "200", "-P", "Return", "-s", "1500", "-p", "Return"});
    std::this_thread::sleep_for(500ms);
    const auto saver = ShowStill(90);
    EXPECT_EQ(held.Wait(10s), 0);
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(saver->Running()) << "the release ended it: " << saver->Err();
    EXPECT_EQ(TypeKey().code, 0);
    EXPECT_EQ(saver->Wait(5s), 0);
    EXPECT_EQ(saver->Err(), "");
}

TEST_F(SwayInput, SignalsEndItWithZero) {
    for (const int signal : {SIGTERM, SIGINT}) {
        ChildProcess saver(Saver({"--seed", "9"}));
        ASSERT_TRUE(WaitUntilDrawn("HEADLESS-1"));
        ExpectEndsOnSignal(saver, signal);
    }
}

TEST_F(SwayInput, WallpaperStaysBehindWindowsAndIgnoresInput) {
    // A wallpaper leaves the cursor to the compositor: sway hides it when it rests, so that the
    // pictures hold the lattice alone.
    ASSERT_EQ(Swaymsg({"seat", "*", "hide_cursor", "100"}).code, 0);
    ChildProcess wallpaper(Saver({"--wallpaper", "--seed", "879", "--frame", "5001"}));
    ExpectShowsFrame("HEADLESS-1", 879, 5001, 640, 480);
    EXPECT_EQ(TypeKey().code, 0);
    virtual_pointer_click(pointer);
    virtual_pointer_move(pointer, 20, 20);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(wallpaper.Running()) << "input ended the wallpaper: " << wallpaper.Err();

    TemporaryFolder folder;
    auto allRed = [&] {
        linuxtest::Rgba shown;
        if (!Photograph("HEADLESS-1", folder / "window.png", &shown)) return false;
        for (std::size_t p = 0; p < shown.pixels.size(); p += 4)
            if (shown.pixels[p] != 0xff || shown.pixels[p + 1] != 0 || shown.pixels[p + 2] != 0)
                return false;
        return true;
    };
    {
        ChildProcess window({VORTIGRID_TEST_WINDOW_PATH, "ff0000"});
        EXPECT_TRUE(WaitFor(allRed, 5s)) << "the window does not cover the wallpaper";
        ExpectEndsOnSignal(wallpaper);

        ChildProcess overlay(Saver({"--seed", "879", "--frame", "5001"}));
        ExpectShowsFrame("HEADLESS-1", 879, 5001, 640, 480);
        ExpectEndsOnSignal(overlay);
    }
    Swaymsg({"seat", "*", "hide_cursor", "0"});
}

// ---- started by an idle daemon

// swayidle runs the saver after 2 s without input, and input ends it. -w only keeps swayidle
// waiting for the command: the saver itself must end on the key.
TEST(SwayIdle, StartedAfterIdleTimeEndedByInput) {
    TemporaryFolder folder;
    const std::string pidFile = folder / "pid";
    const std::string command = "echo $$ > " + pidFile + "; exec " + VORTIGRID_WAYLAND_PATH +
                                " --seed 11 2>" + folder / "saver.err";
    const auto start = std::chrono::steady_clock::now();
    ChildProcess idle({"/usr/bin/swayidle", "-w", "timeout", "2", command});
    ASSERT_TRUE(WaitFor([&] { return !linuxtest::ReadFile(pidFile).empty(); }, 10s))
        << "swayidle did not start the saver: " << idle.Err();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(seconds, 1.9);
    EXPECT_LT(seconds, 4.0);
    ASSERT_TRUE(WaitUntilDrawn("HEADLESS-1"));

    const pid_t pid = std::atoi(linuxtest::ReadFile(pidFile).c_str());
    EXPECT_EQ(TypeKey().code, 0);
    EXPECT_TRUE(WaitFor([&] { return kill(pid, 0) != 0; }, 5s)) << "input did not end the saver";
    EXPECT_EQ(linuxtest::ReadFile(folder / "saver.err"), "");
    ASSERT_TRUE(idle.Running()) << idle.Err();
    kill(idle.pid(), SIGTERM);
    idle.Wait(5s);
}

// ---- EGL missing, and the session ending

// No EGL at all (libglvnd finds no vendor): one line, exit 1.
TEST(SwaySession, NoEglIsOneLineAndOne) {
    const Finished done = linuxtest::Run(
        Saver({"--seed", "1"}), {{"__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl.json"}}, 10s);
    EXPECT_EQ(done.code, 1);
    EXPECT_EQ(linuxtest::LineCount(done.err), 1) << done.err;
    EXPECT_NE(done.err.find("EGL"), std::string::npos) << done.err;
}

TEST(SwaySession, CompositorClosingEndsItWithZero) {
    ChildProcess saver(Saver({"--seed", "12"}));
    ASSERT_TRUE(WaitUntilDrawn("HEADLESS-1"));
    Swaymsg({"exit"});
    EXPECT_EQ(saver.Wait(10s), 0);
    EXPECT_EQ(saver.Err(), "");
}

// ---- without layer shell: weston's headless back end

// weston, started here as a child: its socket in a folder of its own, --debug for the
// screenshooter.
class Weston {
public:
    Weston(int width, int height)
        : weston_({"/usr/bin/weston", "--backend=headless-backend.so", "--use-pixman",
                   "--width=" + std::to_string(width), "--height=" + std::to_string(height),
                   "--debug", "--idle-time=0", "--socket=wayland-test"},
                  {{"XDG_RUNTIME_DIR", runtime_.path()}, {"WAYLAND_DISPLAY", std::nullopt}}) {
        chmod(runtime_.path().c_str(), 0700);
        ready_ = WaitFor([&] { return std::filesystem::exists(socket()); }, 10s);
    }
    ~Weston() {
        kill(weston_.pid(), SIGTERM);
        weston_.Wait(5s);
    }
    bool ready() const { return ready_; }
    std::string socket() const { return runtime_ / "wayland-test"; }
    linuxtest::Environment environment() const {
        return {{"WAYLAND_DISPLAY", socket()}, {"XDG_RUNTIME_DIR", runtime_.path()}};
    }
    // weston-screenshooter writes its picture into its working folder.
    bool Screenshot(linuxtest::Rgba* picture) {
        TemporaryFolder shots;
        const std::string script = "cd '" + shots.path() + "' && exec weston-screenshooter";
        const Finished shot = linuxtest::Run({"/bin/sh", "-c", script}, environment(), 10s);
        const std::vector<std::string> names = shots.Names();
        return shot.code == 0 && !names.empty() && linuxtest::ReadPng(shots / names[0], picture);
    }

private:
    TemporaryFolder runtime_;
    ChildProcess weston_;
    bool ready_ = false;
};

// Where a picture is lit, as white on black.
linuxtest::Rgba LitMask(linuxtest::Rgba picture) {
    for (std::size_t p = 0; p < picture.pixels.size(); p += 4) {
        const bool lit = picture.pixels[p] | picture.pixels[p + 1] | picture.pixels[p + 2];
        for (int channel = 0; channel < 3; ++channel) picture.pixels[p + channel] = lit ? 255 : 0;
    }
    return picture;
}

// weston's screenshots do not keep the saver's colour values (every line pixel of the frame
// comes out as one colour, whatever its brightness), so there the lit pixels must be the
// renderer's: no more than one pixel in a thousand lit on one side only (a line pixel moved one
// over onto a lit one leaves nothing to pair with in a mask). The frame fills the screen, with
// no panel or background left.
TEST(WestonFallback, FullScreenThroughXdgShell) {
    Weston weston(640, 480);
    ASSERT_TRUE(weston.ready()) << "weston did not start";
    ChildProcess saver(Saver({"--seed", "879", "--frame", "5001"}), weston.environment());
    TemporaryFolder folder;
    const linuxtest::Rgba expected = LitMask(Rendered(folder, 879, 5001, 640, 480));
    linuxtest::Rgba shown;
    Comparison result;
    const bool same = WaitFor(
        [&] {
            if (!weston.Screenshot(&shown) || shown.width != 640 || shown.height != 480)
                return false;
            result = Compare(LitMask(shown).pixels, expected.pixels, 640, 480);
            return result.lit > 0 && result.differing <= ToleratedPixels(640, 480);
        },
        10s);
    EXPECT_TRUE(same) << shown.width << "x" << shown.height << ", " << LitPixels(shown) << " lit; "
                      << result.differing << " differ, " << result.unpaired << " unpaired";
    ExpectEndsOnSignal(saver);

    // There is no background layer to be a wallpaper on: a full-screen window that input does
    // not end is refused.
    const Finished wallpaper = linuxtest::Run(Saver({"--wallpaper"}), weston.environment(), 10s);
    EXPECT_EQ(wallpaper.code, 1);
    EXPECT_EQ(linuxtest::LineCount(wallpaper.err), 1) << wallpaper.err;
}

// ---- options and failures, no compositor needed

TEST(Options, NoCompositorIsOneLineAndOne) {
    TemporaryFolder empty;
    const Finished done = linuxtest::Run(
        Saver({"--seed", "1"}),
        {{"WAYLAND_DISPLAY", empty / "wayland-none"}, {"XDG_RUNTIME_DIR", empty.path()}}, 10s);
    EXPECT_EQ(done.code, 1);
    EXPECT_EQ(linuxtest::LineCount(done.err), 1) << done.err;
    EXPECT_EQ(done.err.rfind("vortigrid-wayland: ", 0), 0u) << done.err;
}

TEST(Options, BadOptionsAreUsageAndTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--seed"},
        {"--seed", "4294967296"},
        {"--seed", "-1"},
        {"--frame", "0"},
        {"--frames", "0"},
        {"--frames", "12x"},
        {"--delay", "999"},
        {"--delay", "1000001"},
        {"--only-output", ""},
        {"--frame", "5", "--frames", "10"},
        {"extra"},
    };
    for (const auto& args : cases) {
        const Finished done = linuxtest::Run(Saver(args), {{"WAYLAND_DISPLAY", "/nonexistent"}});
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        EXPECT_EQ(done.code, 2);
        EXPECT_NE(done.err.find("usage: vortigrid-wayland"), std::string::npos) << done.err;
        EXPECT_EQ(done.out, "");
    }
}

TEST(Options, HelpAndVersionAndOneDash) {
    const Finished help = linuxtest::Run(Saver({"--help"}));
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("usage: vortigrid-wayland"), std::string::npos);
    EXPECT_EQ(help.err, "");
    for (const char* version : {"--version", "-version"}) {
        const Finished done = linuxtest::Run(Saver({version}));
        EXPECT_EQ(done.code, 0);
        EXPECT_EQ(done.out, std::string("vortigrid-wayland ") + VORTIGRID_VERSION + "\n");
    }
}

// The buffer of a fractionally scaled surface: the logical size times the preferred scale
// (120ths), rounded half away from zero; and the integer scale's.
TEST(BufferScale, FractionalAndIntegerSizes) {
    struct Case {
        int width, height, scale120, bufferWidth, bufferHeight;
    };
    const Case cases[] = {
        {1920, 1080, 180, 2880, 1620},  // 150 %
        {1920, 1080, 120, 1920, 1080},  // 100 %
        {1280, 720, 150, 1600, 900},    // 125 %
        {1707, 960, 180, 2561, 1440},   // 2560.5 rounds up
        {1366, 768, 210, 2391, 1344},   // 175 %: 2390.5
        {1, 1, 121, 1, 1},
    };
    for (const Case& c : cases) {
        const BufferSize size = FractionalBufferSize(c.width, c.height, c.scale120);
        EXPECT_EQ(size.width, c.bufferWidth) << c.width << " at " << c.scale120;
        EXPECT_EQ(size.height, c.bufferHeight) << c.height << " at " << c.scale120;
    }
    EXPECT_EQ(IntegerBufferSize(960, 540, 2).width, 1920);
    EXPECT_EQ(IntegerBufferSize(960, 540, 0).height, 540);  // no scale sent: 1
}

// The pace on frame callbacks: the steps due by the clock, at most 10 at once; after a stall the
// clock restarts, so that the next callback takes one step, not the rest of the stall.
TEST(Pace, StepsDueOnCallbacks) {
    struct Case {
        const char* what;
        std::uint64_t now, taken, limit, steps;
    };
    const Case cases[] = {
        {"at the start, frame 1 is taken", 0, 0, 0, 1},
        {"before the next is due", 9999, 1, 0, 0},
        {"the next is due", 10000, 1, 0, 1},
        {"a 60 Hz callback", 16666, 1, 0, 1},
        {"the next 60 Hz callback", 33333, 2, 0, 2},
        {"two due at once", 29999, 1, 0, 2},
        {"a stall of a second: 10, not 100", 1000000, 1, 0, 10},
        {"the last of --frames", 3000000, 295, 300, 5},
        {"nothing past --frames", 3100000, 300, 300, 0},
    };
    for (const Case& c : cases) {
        Pace pace{0, 10000, c.limit};
        EXPECT_EQ(StepsDue(pace, c.now, c.taken), c.steps) << c.what;
    }
    Pace pace{0, 10000, 0};
    ASSERT_EQ(StepsDue(pace, 1000000, 1), 10u);
    EXPECT_EQ(StepsDue(pace, 1000000, 11), 0u) << "the stall was made up";
    EXPECT_EQ(StepsDue(pace, 1010000, 11), 1u) << "the pace did not go on from the stall";
}

}  // namespace
