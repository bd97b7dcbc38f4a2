// The full-screen saver as the system starts it: what it puts on the screen, and how real input
// ends it.
#include "saver_driver.h"

namespace {

using namespace saverdriver;

RECT VirtualScreen() {
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return {x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN),
            y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

POINT ScreenCentre() {
    const RECT screen = VirtualScreen();
    return {(screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2};
}

// The cursor the system shows now (none when hidden).
HCURSOR ShownCursor() {
    CURSORINFO info = {};
    info.cbSize = sizeof info;
    GetCursorInfo(&info);
    return (info.flags & CURSOR_SHOWING) ? info.hCursor : nullptr;
}

TEST(FullScreen, CoversTheScreenOnTopWithTheCursorHiddenAndDraws) {
    // Before: the pointer rests on a window of ours with an arrow, so a cursor is shown.
    ParentWindow desk(ParentWindow::Dialog, 300, 200);
    RECT deskRect;
    GetWindowRect(desk.get(), &deskRect);
    SetCursorPos((deskRect.left + deskRect.right) / 2, (deskRect.top + deskRect.bottom) / 2);
    ASSERT_TRUE(PumpUntil([] { return ShownCursor() != nullptr; }, 10000))
        << "no cursor shown before the saver starts, so hiding it could not be seen";

    ChildProcess saver;
    ASSERT_TRUE(saver.Start(SaverCommand("/s")));
    const HWND window = WaitForSaverWindow(saver.id());
    ASSERT_NE(window, nullptr);

    EXPECT_EQ(ClassOf(window), kSaverClass);
    EXPECT_EQ(TitleOf(window), kSaverTitle);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)),
              static_cast<DWORD>(WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)),
              static_cast<DWORD>(WS_EX_TOPMOST));
    EXPECT_EQ(GetClassLongPtrA(window, GCLP_HCURSOR), 0);
    RECT rect;
    GetWindowRect(window, &rect);
    const RECT screen = VirtualScreen();
    EXPECT_TRUE(EqualRect(&rect, &screen))
        << rect.left << "," << rect.top << " " << rect.right << "x" << rect.bottom;
    EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == window; }, 10000));
    EXPECT_TRUE(PumpUntil([] { return ShownCursor() == nullptr; }, 10000)) << "the cursor shows";
    // Wine reports the foreground thread's own cursor, which for a window without a class cursor
    // is none whether or not it was hidden. Sharing the saver's input state lets us put an arrow
    // there; the saver must take it away again as soon as the pointer moves over it (by one
    // pixel, which does not end it).
    // Attaching merges the two threads' activation state too: while this thread still counts
    // its own window as active (the saver's taking the foreground reaches it as a message), the
    // merged state would deactivate the saver, and a deactivated saver rightly closes.
    ASSERT_TRUE(PumpUntil([] { return GetActiveWindow() == nullptr; }, 10000))
        << "this thread's window still counts as active";
    const DWORD saverThread = GetWindowThreadProcessId(window, nullptr);
    ASSERT_TRUE(AttachThreadInput(GetCurrentThreadId(), saverThread, TRUE));
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_NE(ShownCursor(), nullptr) << "the shared cursor is not what Wine reports";
    POINT at;
    GetCursorPos(&at);
    SetCursorPos(at.x + 1, at.y);
    EXPECT_TRUE(PumpUntil([] { return ShownCursor() == nullptr; }, 10000)) << "the cursor shows";
    AttachThreadInput(GetCurrentThreadId(), saverThread, FALSE);
    EXPECT_TRUE(saver.Running());

    // On the screen: the lattice, lit on black, and moving. Its colour starts pure green and
    // drifts towards a random one over a cycle of at least 250 frames, so during the first
    // second green is the strongest channel wherever the lines are not saturated (a slower
    // machine draws fewer frames in that time, so it stays greener). The first look waits for
    // the lattice's first frame (until then the screen may still show what was there before) and
    // the second for a different one, however long a busy machine takes: a blank, other or
    // frozen screen never gives either.
    PixelCount first;
    PumpUntil(
        [&] {
            first = CountScreenPixels(screen);
            return first.lit > first.pixels / 100 && first.greenLit * 2 > first.lit &&
                   first.lit < first.pixels / 2;
        },
        15000);
    EXPECT_GT(first.lit, first.pixels / 100) << "lit pixels of " << first.pixels;
    EXPECT_GT(first.greenLit * 2, first.lit) << "green-dominant of the lit pixels";
    EXPECT_LT(first.lit, first.pixels / 2) << "mostly black background";
    EXPECT_TRUE(PumpUntil([&] { return CountScreenPixels(screen).hash != first.hash; }, 15000))
        << "the picture does not move";

    PressKey(VK_SPACE);
    DWORD code = 12345;
    ASSERT_TRUE(WaitExit(saver, 10000, &code));
    EXPECT_EQ(code, 0u);
}

TEST(FullScreen, RealInputEndsIt) {
    enum Gesture { MouseThreeThenTwo, Key, Click };
    const struct {
        const char* name;
        Gesture gesture;
    } cases[] = {{"mouse 3 right, then 2 down", MouseThreeThenTwo}, {"key", Key}, {"click", Click}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const POINT centre = ScreenCentre();
        SetCursorPos(centre.x, centre.y);
        ChildProcess saver;
        ASSERT_TRUE(saver.Start(SaverCommand("/s")));
        const HWND window = WaitForSaverWindow(saver.id());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == window; }, 10000));
        Pump(300);
        switch (c.gesture) {
        case MouseThreeThenTwo:
            SetCursorPos(centre.x + 3, centre.y);
            Pump(500);
            EXPECT_TRUE(saver.Running()) << "3 pixels are within the threshold";
            SetCursorPos(centre.x + 3, centre.y + 2);
            break;
        case Key:
            PressKey('A');
            break;
        case Click:
            ClickLeft();
            break;
        }
        DWORD code = 12345;
        ASSERT_TRUE(WaitExit(saver, 10000, &code));
        EXPECT_EQ(code, 0u);
    }
}

TEST(FullScreen, SecondStartLeavesTheFirstRunning) {
    ChildProcess first;
    ASSERT_TRUE(first.Start(SaverCommand("/s")));
    const HWND window = WaitForSaverWindow(first.id());
    ASSERT_NE(window, nullptr);

    // A second saver that ran would wait for input that never comes: that it ends by itself at
    // all is the proof, so the limit only keeps a failure from hanging.
    ChildProcess second;
    ASSERT_TRUE(second.Start(SaverCommand("/s")));
    DWORD code = 12345;
    ASSERT_TRUE(WaitExit(second, 30000, &code)) << "the second start did not return by itself";
    EXPECT_EQ(code, 0u);

    EXPECT_TRUE(first.Running());
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(FindWindowA(kSaverClass, kSaverTitle), window);
    EXPECT_EQ(GetForegroundWindow(), window);
    PostMessageA(window, WM_KEYDOWN, VK_SPACE, 0);
    ASSERT_TRUE(WaitExit(first, 10000, &code));
    EXPECT_EQ(code, 0u);
}

}  // namespace
