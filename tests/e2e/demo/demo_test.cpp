// The windowed demonstration as a user meets it: the real vortigrid.scr started with an empty
// command tail or /c, its About box, then its window, which real key presses and clicks end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "demo_driver.h"

using namespace demotest;

namespace {

const char kAboutText[] =
    "Vortigrid\nA Screensaver demonstrating combinations\nof rotations along the three main "
    "axii.\nBy Tamsolen\nLast Updated 9 March 2001";
const char kTitle[] = "Vortigrid SS - By Tamsolen";

// Wine writes a child's messages to the Unix standard error it inherited, which the test's
// launcher sends to this file (see CMakeLists.txt); the child is asked for the frame-rate channel.
std::string StderrLog() { return testsupport::WindowsPath(VORTIGRID_CHILD_STDERR_LOG); }

std::string ReadFrom(const std::string& path, std::streamoff offset) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(offset);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::streamoff FileSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? static_cast<std::streamoff>(in.tellg()) : 0;
}

// The highest rate of the "trace:fps:... @ approx N fps" lines Wine prints while a process swaps
// buffers (one at the first swap, then one per 1.5 s of swapping); -1 when there is none yet.
double BestFrameRate(const std::string& log) {
    double best = -1;
    for (size_t at = log.find("trace:fps:"); at != std::string::npos;
         at = log.find("trace:fps:", at + 1)) {
        const size_t approx = log.find("@ approx ", at);
        if (approx == std::string::npos) break;
        best = std::max(best, std::atof(log.c_str() + approx + 9));
    }
    return best;
}

struct Demo {
    testsupport::ChildProcess process;
    HWND about = nullptr;
    HWND window = nullptr;
    std::streamoff logStart = 0;
};

void Start(Demo& demo, const std::string& tail) {
    demo.logStart = FileSize(StderrLog());
    char saved[256] = "";
    GetEnvironmentVariableA("WINEDEBUG", saved, sizeof saved);
    SetEnvironmentVariableA("WINEDEBUG", "+fps");
    const bool started = demo.process.Start("\"" + testsupport::SaverPath() + "\"" +
                                            (tail.empty() ? "" : " " + tail));
    SetEnvironmentVariableA("WINEDEBUG", saved[0] ? saved : nullptr);
    ASSERT_TRUE(started);
    demo.about = WaitForBox(demo.process.id(), "About...", 15000);
    ASSERT_NE(demo.about, nullptr) << "no About box";
    demo.window = testsupport::WaitForWindow(demo.process.id(), "TestProg", nullptr, 1000);
    ASSERT_NE(demo.window, nullptr) << "no TestProg window";
}

// OK on the About box with the Return key, as a user would.
void DismissAbout(Demo& demo) {
    ASSERT_TRUE(BringToFront(demo.about));
    Tap(VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(demo.about); }, 5000)) << "About box stays";
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(demo.window) != 0; }, 5000));
}

void StartPastAbout(Demo& demo, const std::string& tail = "/c") {
    Start(demo, tail);
    if (testing::Test::HasFatalFailure()) return;
    DismissAbout(demo);
}

// Does `act` (real input) and expects the program to end with 0. The display is shared with
// other tests, whose windows may take the foreground or cover the demonstration meanwhile;
// `undisturbed` tells whether the input could have reached it, and only when it could not is the
// input given again.
template <typename Act, typename Undisturbed>
void ExpectEndedBy(Demo& demo, Act act, Undisturbed undisturbed) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        BringToFront(demo.window);
        const bool before = undisturbed();
        act();
        const bool after = undisturbed();
        DWORD code = 12345;
        if (demo.process.WaitExit(before && after ? 10000 : 3000, &code)) {
            EXPECT_EQ(code, 0u);
            return;
        }
        if (before && after) break;
    }
    ADD_FAILURE() << "still running";
}

template <typename Act>
void ExpectEndedByKeys(Demo& demo, Act act) {
    ExpectEndedBy(demo, act, [&] { return GetForegroundWindow() == demo.window; });
}

void ExpectKeepsRunning(Demo& demo) {
    Sleep(700);
    DWORD code = 0;
    ASSERT_FALSE(demo.process.WaitExit(0, &code)) << "ended with " << code;
    EXPECT_TRUE(Responds(demo.window));
    EXPECT_TRUE(IsWindowVisible(demo.window));
}

// The client area shows the lattice, and it moves: lit green lines on black in numbers that a
// blank, white or frozen area cannot give, and a second look a moment later that differs.
void ExpectAnimatedLattice(HWND window, const std::string& name) {
    const POINT centre = ClientCentre(window);
    ASSERT_EQ(WindowFromPoint(centre), window) << "another window covers the demonstration";
    // The first look is taken once a frame is drawn, the second once the picture has changed,
    // however long a busy machine takes to draw them; a blank, white or frozen area never gets
    // there, and fails below.
    Screenshot first;
    WaitUntil(
        [&] {
            first = CaptureClient(window);
            const Census census = Count(first);
            return !first.pixels.empty() && census.lit >= census.total / 50 &&
                   census.black >= census.total / 4;
        },
        15000);
    Screenshot second;
    WaitUntil(
        [&] {
            second = CaptureClient(window);
            return PixelsChanged(first, second) >= 100;
        },
        15000);
    ASSERT_FALSE(first.pixels.empty());
    const std::string path = std::string(VORTIGRID_SCREENSHOT_DIR) + "/" + name + ".bmp";
    SaveBmp(second, testsupport::WindowsPath(path));
    for (const Screenshot* shot : {&first, &second}) {
        const Census census = Count(*shot);
        EXPECT_GE(census.lit, census.total / 50)
            << "lit pixels of " << census.total << "; " << path;
        EXPECT_GE(census.black, census.total / 4)
            << "black pixels of " << census.total << "; " << path;
    }
    EXPECT_GE(PixelsChanged(first, second), 100) << "frozen? " << path;
}

}  // namespace

TEST(Demonstration, AboutBoxWhileItAnimatesHiddenThenTheWindowUntilAKey) {
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    for (const char* tail : {"", "/c"}) {
        SCOPED_TRACE(std::string("command tail \"") + tail + "\"");
        Demo demo;
        Start(demo, tail);
        if (HasFatalFailure()) return;
        EXPECT_EQ(MessageBoxText(demo.about), kAboutText);
        // Window handles are 32 bits wide; Wine hands out the same window sometimes zero-extended
        // and sometimes sign-extended, so they are compared as 32-bit values.
        EXPECT_EQ(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(GetWindow(demo.about, GW_OWNER))),
                  static_cast<DWORD>(reinterpret_cast<UINT_PTR>(demo.window)));
        EXPECT_FALSE(IsWindowVisible(demo.window));

        // Frames are swapped while the box is up and the window still hidden.
        double rate = -1;
        WaitUntil([&] { return (rate = BestFrameRate(ReadFrom(StderrLog(), demo.logStart))) > 0; },
                  10000);
        EXPECT_GT(rate, 0) << "no frame-rate report from the child's swaps";
        EXPECT_TRUE(IsWindowVisible(demo.about));
        EXPECT_FALSE(IsWindowVisible(demo.window));

        DismissAbout(demo);
        if (HasFatalFailure()) return;
        EXPECT_EQ(TitleOf(demo.window), kTitle);
        RECT outer;
        GetWindowRect(demo.window, &outer);
        EXPECT_EQ(outer.left, 0);
        EXPECT_EQ(outer.top, 0);
        EXPECT_EQ(outer.right - outer.left, 256);  // a third of 768, both ways
        EXPECT_EQ(outer.bottom - outer.top, 256);
        ExpectAnimatedLattice(demo.window, std::string("demonstration") + (*tail ? "-c" : ""));

        ExpectEndedByKeys(demo, [] { Tap('A'); });
    }
}

TEST(Demonstration, ALeftRightOrMiddleClickInTheClientAreaEndsIt) {
    struct Button {
        const char* name;
        DWORD down, up;
    };
    const Button buttons[] = {{"left", MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP},
                              {"right", MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP},
                              {"middle", MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP}};
    for (const Button& button : buttons) {
        SCOPED_TRACE(button.name);
        Demo demo;
        StartPastAbout(demo);
        if (HasFatalFailure()) return;
        const POINT centre = ClientCentre(demo.window);
        ExpectEndedBy(
            demo, [&] { Click(centre, button.down, button.up); },
            [&] { return WindowFromPoint(centre) == demo.window; });
    }
}

// Without a window manager on the X server Wine leaves the frame and title bar to one, so they are
// not on the screen and a real click there lands on the desktop: the presses on the title bar are
// posted instead. The left one starts the system's move loop, which a real button release ends.
// (A right press there would wait in the system's own loop for a release and then open the
// system menu: left out.)
TEST(Demonstration, TitleBarPressesAndAltAloneLeaveItRunningAltF4EndsIt) {
    Demo demo;
    StartPastAbout(demo);
    if (HasFatalFailure()) return;

    RECT outer;
    GetWindowRect(demo.window, &outer);
    POINT client = {0, 0};
    ClientToScreen(demo.window, &client);
    const POINT caption = {(outer.left + outer.right) / 2, (outer.top + client.y) / 2};
    const LPARAM at = MAKELPARAM(caption.x, caption.y);
    ASSERT_EQ(SendMessageA(demo.window, WM_NCHITTEST, 0, at), HTCAPTION);
    ASSERT_TRUE(BringToFront(demo.window));
    for (UINT press : {WM_NCLBUTTONDOWN, WM_NCMBUTTONDOWN}) {
        SCOPED_TRACE(testing::Message() << "non-client press 0x" << std::hex << press);
        PostMessageA(demo.window, press, HTCAPTION, at);
        Sleep(200);
        if (press == WM_NCLBUTTONDOWN) {
            INPUT release = {};
            release.type = INPUT_MOUSE;
            release.mi.dwFlags = MOUSEEVENTF_LEFTUP;
            SendInput(1, &release, sizeof release);
        }
        ExpectKeepsRunning(demo);
        if (HasFatalFailure()) return;
    }

    ASSERT_TRUE(BringToFront(demo.window));
    Tap(VK_MENU);
    EXPECT_EQ(GetForegroundWindow(), demo.window) << "the Alt key may have gone elsewhere";
    ExpectKeepsRunning(demo);
    if (HasFatalFailure()) return;

    ExpectEndedByKeys(demo, [] {
        Key(VK_MENU, true);
        Tap(VK_F4);
        Key(VK_MENU, false);
    });
}

TEST(Demonstration, MinimisedItKeepsRunningRestoredItDrawsAgain) {
    Demo demo;
    StartPastAbout(demo);
    if (HasFatalFailure()) return;

    ShowWindow(demo.window, SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(demo.window) != 0; }, 5000));
    RECT client;
    GetClientRect(demo.window, &client);
    EXPECT_EQ(client.right, 0);  // what its WM_SIZE reported
    EXPECT_EQ(client.bottom, 0);
    Sleep(700);
    ASSERT_TRUE(demo.process.Running());
    EXPECT_TRUE(Responds(demo.window));

    ShowWindow(demo.window, SW_RESTORE);
    ASSERT_TRUE(WaitUntil([&] { return !IsIconic(demo.window); }, 5000));
    ExpectAnimatedLattice(demo.window, "demonstration-restored");

    ExpectEndedByKeys(demo, [] { Tap(VK_SPACE); });
}
