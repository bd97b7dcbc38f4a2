// Dismissal by real input: the pointer moved with SetCursorPos, keys and clicks injected with
// SendInput, the foreground taken by another thread's window. The mouse rule is judged by where the
// cursor is when a move is handled; small moves add up until they pass 4 pixels.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "child_run.h"
#include "win32/saver_window.h"
#include "saver_chain.h"

using hosttest::TakeCloseRequests;

namespace {

const POINT kBase = {400, 300};

class RealInput : public ::testing::Test {
protected:
    void SetUp() override {
        hosttest::ResetHost();
        SetCursorPos(kBase.x, kBase.y);
    }
    void TearDown() override {
        hosttest::ResetHost();
        hosttest::UnregisterSaverClass();
    }

    // The saver as it runs: visible over the whole screen, in front.
    HWND CreateFullScreenSaver() {
        RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        HWND window = hosttest::CreateSaverWindow(true, screen);
        if (window) {
            SetForegroundWindow(window);
            hosttest::PumpExceptClose(100);
            TakeCloseRequests(window);
        }
        return window;
    }

    // Moves the pointer and lets the move it causes reach the window. Returns the close requests.
    int MoveTo(HWND window, int dx, int dy) {
        SetCursorPos(kBase.x + dx, kBase.y + dy);
        const DWORD start = GetTickCount();
        int moves = 0;
        while (moves == 0 && GetTickCount() - start < 3000) moves += hosttest::PumpExceptClose(10);
        EXPECT_GT(moves, 0) << "the pointer move reached the window";
        hosttest::PumpExceptClose(20);
        return TakeCloseRequests(window);
    }
};

TEST_F(RealInput, CreationTakesTheCursorAsTheReference) {
    HWND window = CreateFullScreenSaver();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(hostState.mousePoint.x, kBase.x);
    EXPECT_EQ(hostState.mousePoint.y, kBase.y);
}

TEST_F(RealInput, PointerMovesAddUpUntilTheyPassFourPixels) {
    struct Step {
        int dx, dy;  // pointer position relative to where the saver started
        int closes;
    };
    struct Scenario {
        const char* name;
        std::vector<Step> steps;
    };
    const Scenario scenarios[] = {
        {"3 right, then 2 down", {{3, 0, 0}, {3, 2, 1}}},
        {"one move of 4", {{4, 0, 0}}},
        {"one move of 5 up", {{0, -5, 1}}},
        {"left and up count by their size", {{-2, -2, 0}, {-3, -2, 1}}},
        {"back and forth within 4", {{2, 2, 0}, {-2, 0, 0}, {0, 0, 0}}},
        // A move that wakes the saver becomes the new reference.
        {"after a wake-up, from the new place", {{5, 0, 1}, {2, 0, 0}, {9, 0, 0}, {10, 0, 1}}},
    };
    HWND window = CreateFullScreenSaver();
    ASSERT_NE(window, nullptr);
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        SetCursorPos(kBase.x, kBase.y);
        hosttest::PumpExceptClose(50);
        hostState.mousePoint = kBase;
        TakeCloseRequests(window);
        for (const Step& step : scenario.steps) {
            SCOPED_TRACE(testing::Message() << "to (" << step.dx << ", " << step.dy << ")");
            EXPECT_EQ(MoveTo(window, step.dx, step.dy), step.closes);
        }
    }
}

TEST_F(RealInput, AMoveIsJudgedByTheCursorNotByTheMessage) {
    HWND window = CreateFullScreenSaver();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(MoveTo(window, 1, 0), 0);

    // A move message that claims to be far away, while the cursor is 1 pixel off.
    SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(kBase.x + 300, kBase.y + 200));
    EXPECT_EQ(TakeCloseRequests(window), 0);

    // The cursor far away, the message claiming the reference point.
    SetCursorPos(kBase.x + 40, kBase.y);
    SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(kBase.x, kBase.y));
    EXPECT_EQ(TakeCloseRequests(window), 1);
    EXPECT_EQ(hostState.mousePoint.x, kBase.x + 40);
    EXPECT_EQ(hostState.mousePoint.y, kBase.y);
}

// The whole run, as the display settings start it: the saver's own window and loop, ended by one
// real gesture made from another thread once the window is up.
TEST_F(RealInput, OneGestureEndsTheSaversLoop) {
    struct Gesture {
        const char* name;
        void (*make)();
    };
    const Gesture gestures[] = {
        {"pointer moved", [] { SetCursorPos(kBase.x + 50, kBase.y + 50); }},
        {"key pressed",
         [] {
             INPUT key[2] = {};
             key[0].type = key[1].type = INPUT_KEYBOARD;
             key[0].ki.wVk = key[1].ki.wVk = 'Q';
             key[1].ki.dwFlags = KEYEVENTF_KEYUP;
             SendInput(2, key, sizeof(INPUT));
         }},
        {"button clicked",
         [] {
             INPUT click[2] = {};
             click[0].type = click[1].type = INPUT_MOUSE;
             click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
             click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
             SendInput(2, click, sizeof(INPUT));
         }},
        {"another window takes the foreground",
         [] {
             HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 10, 10, 50,
                                          50, nullptr, nullptr, nullptr, nullptr);
             SetForegroundWindow(other);
             MSG message;
             const DWORD start = GetTickCount();
             while (GetTickCount() - start < 300) {
                 while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
                     DispatchMessageA(&message);
                 Sleep(5);
             }
             DestroyWindow(other);
         }},
    };
    for (const Gesture& gesture : gestures) {
        SCOPED_TRACE(gesture.name);
        hosttest::ResetHost();
        hosttest::UnregisterSaverClass();
        SetCursorPos(kBase.x, kBase.y);
        std::atomic<bool> done{false}, stoppedFromOutside{false};
        const DWORD saverThread = GetCurrentThreadId();
        std::thread user([&] {
            HWND window = nullptr;
            const DWORD start = GetTickCount();
            while (!done && GetTickCount() - start < 10000) {
                window = FindWindowA(hosttest::kSaverClass, "Screen Saver");
                if (window && IsWindowVisible(window) && GetForegroundWindow() == window) break;
                window = nullptr;
                Sleep(20);
            }
            if (window) {
                Sleep(100);  // the scene is running
                gesture.make();
            }
            // A saver that misses the gesture is stopped from outside, so the test fails rather
            // than hangs.
            for (int i = 0; i < 100 && !done; ++i) Sleep(50);
            if (!done) {
                stoppedFromOutside = true;
                PostThreadMessageA(saverThread, WM_QUIT, 0, 0);
            }
        });
        const int result = RunSaver(nullptr);
        done = true;
        user.join();
        EXPECT_EQ(result, 0);
        // Told by who ended it, not by how long it ran: on a loaded machine the start alone can
        // take seconds.
        EXPECT_FALSE(stoppedFromOutside) << "ended by the test's own stop, not by the gesture";
        EXPECT_EQ(FindWindowA(hosttest::kSaverClass, "Screen Saver"), nullptr)
            << "the window was destroyed";
    }
}

}  // namespace

int main(int argc, char** argv) { return hosttest::RunTestsWithUnmanagedWindows(argc, argv); }
