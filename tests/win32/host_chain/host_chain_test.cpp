// The saver window's message chain, driven with real messages through windows of the real class:
// what the frame procedure filters, what the scene procedure handles, and which events the default
// procedure turns into close requests. Close requests are read from the thread's queue.
#include <gtest/gtest.h>

#include "saver_chain.h"
#include "core/motion.h"
#include "win32/render_context.h"
#include "win32/render_target.h"
#include "win_process.h"

#include <imm.h>

using hosttest::DefaultProcRecorder;
using hosttest::TakeCloseRequests;

namespace {

// The tests write to process-wide state such as hostState, so the host is reset both before and
// after each of them. A test that stops early at a failed ASSERT therefore still gets its cleanup
// from TearDown.
class SaverChain : public ::testing::Test {
protected:
    void SetUp() override {
        hosttest::ResetHost();
        // System cursors are shared, so the handle needs no DestroyCursor.
        arrow_ = LoadCursorA(nullptr, IDC_ARROW);
    }
    void TearDown() override { hosttest::ResetHost(); }

    // The cursor shown before a message, so that hiding it is visible afterwards.
    void ShowArrow() { SetCursor(arrow_); }
    // SetCursor(nullptr) leaves a null handle behind, and that is the form of hiding this check
    // detects.
    bool CursorHidden() const { return GetCursor() == nullptr; }

    HCURSOR arrow_ = nullptr;
};

TEST_F(SaverChain, SceneStartsOnCreateAndIsReleasedOnDestroy) {
    HWND window = hosttest::CreateSaverWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(hosttest::TakeQuit()) << "a scene that started asks for no quit";

    // A render context of this window is current on the thread.
    EXPECT_NE(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(wglGetCurrentContext(), renderTarget.renderContext);
    EXPECT_EQ(wglGetCurrentDC(), GetDC(window)) << "the class's own device context";

    // The frame timer ticks through the queue and frames are drawn. (Wine hands out its own
    // handle for the callback in the tick's lParam, not the function's address.)
    // The tick is waited for, not slept for: a busy machine may let the Wine server post it late.
    MSG tick;
    const DWORD waited = GetTickCount();
    bool ticked = false;
    while (!(ticked = PeekMessageA(&tick, window, WM_TIMER, WM_TIMER, PM_NOREMOVE)) &&
           GetTickCount() - waited < 10000)
        Sleep(10);
    ASSERT_TRUE(ticked);
    EXPECT_EQ(tick.wParam, renderTarget.timerId);
    EXPECT_NE(tick.lParam, 0);
    const DWORD start = GetTickCount();
    while (motionSchedule.frameCount == 0 && GetTickCount() - start < 10000)
        hosttest::PumpExceptClose(20);
    EXPECT_GT(motionSchedule.frameCount, 0);

    DestroyWindow(window);
    EXPECT_EQ(wglGetCurrentContext(), nullptr) << "the render context is released with the window";
    EXPECT_TRUE(hosttest::TakeQuit()) << "the end of the window ends the loop";
}

TEST_F(SaverChain, PaintingValidatesWithoutDrawingAndTheBackgroundIsNeverErased) {
    HWND window = hosttest::CreateSaverWindow();
    ASSERT_NE(window, nullptr);
    // Only a shown window collects an update region; it is not activated, so it takes no input.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 64, 48, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    // Showing the window can queue messages of its own. They are worked off here, before the
    // recorder starts and the frame count is read.
    hosttest::PumpExceptClose();
    TakeCloseRequests(window);

    DefaultProcRecorder defaults;
    ASSERT_TRUE(defaults.installed());
    InvalidateRect(window, nullptr, FALSE);
    // Proves that there is something to validate; otherwise the same query after UpdateWindow
    // would be false for the wrong reason. The last FALSE asks without triggering an erase.
    ASSERT_TRUE(GetUpdateRect(window, nullptr, FALSE));
    // No message is pumped between this reading and the comparison, so a timer tick cannot add a
    // frame in between.
    const double frames = motionSchedule.frameCount;
    UpdateWindow(window);  // sends WM_PAINT at once, outside the timer's reach
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE)) << "the update region is validated";
    EXPECT_EQ(motionSchedule.frameCount, frames) << "a paint request draws no frame";
    EXPECT_EQ(defaults.Count(window, WM_PAINT), 0);

    // Erasing: a white bitmap handed in as the device context stays white. The platform's own
    // erasing would fill it with the class's black brush, as the last check shows.
    const testsupport::FilledBitmap white(WHITE_BRUSH);
    // The nonzero answer tells the system that the background has been dealt with, so it does not
    // ask for the erase again at the next paint.
    EXPECT_EQ(SendMessageA(window, WM_ERASEBKGND, white.AsParam(), 0), 1);
    EXPECT_EQ(white.Centre(), RGB(255, 255, 255));
    EXPECT_EQ(defaults.Count(window, WM_ERASEBKGND), 0);
    // Calls the default procedure directly, past the window's chain, to prove that the bitmap can
    // reveal an erase. It has to come last because it turns the bitmap black.
    DefWindowProcA(window, WM_ERASEBKGND, white.AsParam(), 0);
    EXPECT_EQ(white.Centre(), RGB(0, 0, 0)) << "the platform's erasing would show";
}

// The input context the window had while the frame procedure's WM_DESTROY handling ran.
HIMC contextAtDestroy = nullptr;
// The procedure DestroySpy replaced and forwards to. It is a global because a window procedure is
// a plain function and cannot capture anything.
WNDPROC chainProc = nullptr;
// Runs the whole chain first and looks afterwards, so it sees what the WM_DESTROY handling left
// behind. The window handle is still valid at that moment, which ImmGetContext needs; after
// DestroyWindow returns it would be too late.
LRESULT CALLBACK DestroySpy(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CallWindowProcA(chainProc, window, message, wParam, lParam);
    if (message == WM_DESTROY) {
        contextAtDestroy = ImmGetContext(window);
        ImmReleaseContext(window, contextAtDestroy);
    }
    return result;
}

TEST_F(SaverChain, InputMethodIsDetachedWhileTheSaverLivesAndRestoredAtItsEnd) {
    // Typing must wake the saver, not compose text: the window runs without an input context.
    HMODULE imm = LoadLibraryA("IMM32.DLL");
    // This reference of the test's own keeps the module loaded until the FreeLibrary at the end,
    // whatever the saver does with its reference.
    ASSERT_NE(imm, nullptr);
    HWND plain = hosttest::CreatePreviewParent();
    HIMC usual = ImmGetContext(plain);
    EXPECT_NE(usual, nullptr) << "an ordinary window has the default context";
    ImmReleaseContext(plain, usual);
    DestroyWindow(plain);

    HWND window = hosttest::CreateSaverWindow();
    ASSERT_NE(window, nullptr);
    // Loading a module that is already loaded yields the same handle, so equality shows that the
    // saver loaded this very library.
    EXPECT_EQ(hostState.imeLibrary, imm);
    // Must not be null: contextAtDestroy starts as null, and the comparison at the end would
    // otherwise hold even if nothing had been restored.
    ASSERT_NE(hostState.savedInputContext, nullptr);
    HIMC during = ImmGetContext(window);
    EXPECT_EQ(during, nullptr);
    ImmReleaseContext(window, during);

    chainProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DestroySpy)));
    // The replaced procedure is the frame procedure, so the spy sits outside the chain and nothing
    // in it runs after the spy has looked.
    ASSERT_EQ(chainProc, &HostFrameProc);
    // Copied now, since the destroy handling may change the field before the comparison.
    const HIMC saved = hostState.savedInputContext;
    DestroyWindow(window);
    EXPECT_EQ(contextAtDestroy, saved) << "the kept context is given back before the window goes";
    FreeLibrary(imm);
}

TEST_F(SaverChain, CreationAndPaintingHideTheCursorOutsidePreviewOnly) {
    // In preview the settings dialog keeps its cursor.
    for (bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "preview" : "full screen");
        // SetUp covers the first round only; the second must not inherit the state of the
        // full-screen window.
        hosttest::ResetHost();
        HWND parent = preview ? hosttest::CreatePreviewParent() : nullptr;
        ShowArrow();
        HWND window =
            preview ? hosttest::CreatePreviewSaver(parent) : hosttest::CreateSaverWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(CursorHidden(), !preview) << "on creation";

        DefaultProcRecorder defaults;
        ShowArrow();
        // Sent by hand, so it arrives even though the window may have no update region.
        SendMessageA(window, WM_PAINT, 0, 0);
        EXPECT_EQ(CursorHidden(), !preview) << "on a paint request";
        EXPECT_EQ(defaults.Count(window, WM_PAINT), 0) << "the scene still validates it";
        // Destroying a parent takes its child windows with it.
        if (parent) DestroyWindow(parent);
    }
}

TEST_F(SaverChain, TheTitleNeverChanges) {
    HWND window = hosttest::CreateSaverWindow();
    ASSERT_NE(window, nullptr);
    DefaultProcRecorder defaults;
    // The title is stored by the default procedure when WM_SETTEXT reaches it. The zero count
    // below shows that the message was stopped before that, which is why the old text survives.
    SetWindowTextA(window, "Something else");
    char title[64] = {};
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "Screen Saver");
    EXPECT_EQ(defaults.Count(window, WM_SETTEXT), 0);
}

TEST_F(SaverChain, SystemCommands) {
    // One command in one mode, with the two outcomes checked separately: whether the default
    // procedure sees it, and how many close requests it queues. SC_MONITORPOWER in full screen
    // does both, so neither outcome can be derived from the other.
    struct Case {
        bool preview;
        WPARAM command;
        bool reachesDefault;
        int closes;
    };
    const Case cases[] = {
        {false, SC_NEXTWINDOW, false, 0},  // task switching stays out of the full-screen saver
        {false, SC_PREVWINDOW, false, 0},
        {false, SC_SCREENSAVE, false, 0},   // no saver started on top of this one
        {false, SC_MONITORPOWER, true, 1},  // ends the saver, and the monitor still powers down
        {true, SC_NEXTWINDOW, true, 0},     // the preview filters nothing
        {true, SC_SCREENSAVE, true, 0},
        {true, SC_MONITORPOWER, true, 0},
    };
    HWND parent = hosttest::CreatePreviewParent();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.preview ? "preview" : "full screen") << ", command 0x"
                                        << std::hex << c.command);
        HWND window =
            c.preview ? hosttest::CreatePreviewSaver(parent) : hosttest::CreateSaverWindow();
        ASSERT_NE(window, nullptr);
        DefaultProcRecorder defaults;
        const LPARAM lParam = c.command == SC_MONITORPOWER ? 2 : 0;  // 2: power off
        // Sent rather than posted, so the result and the default procedure's count are ready when
        // the call returns. Any close request waits in the queue, where it is counted without
        // being carried out.
        const LRESULT result = SendMessageA(window, WM_SYSCOMMAND, c.command, lParam);
        EXPECT_EQ(defaults.Count(window, WM_SYSCOMMAND, c.command), c.reachesDefault ? 1 : 0);
        // When the default procedure is reached the result is its own, so zero is demanded only of
        // the filtered commands.
        if (!c.reachesDefault) {
            EXPECT_EQ(result, 0);
        }
        EXPECT_EQ(TakeCloseRequests(window), c.closes);
        DestroyWindow(window);
        // The end of a window leaves a quit for the thread; it is taken out so that the next round
        // starts without it.
        hosttest::TakeQuit();
    }
    DestroyWindow(parent);
}

TEST_F(SaverChain, HelpRequestsOfThePreviewGoToItsParent) {
    HWND parent = hosttest::CreatePreviewParent();
    HWND window = hosttest::CreatePreviewSaver(parent);
    ASSERT_NE(window, nullptr);
    DefaultProcRecorder defaults;

    // Packs to 0x0022000C, x in the low word and y in the high word. Two different numbers make a
    // swap visible.
    const LPARAM where = MAKELPARAM(12, 34);
    EXPECT_EQ(SendMessageA(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), where), 1);
    MSG posted;
    // The request is posted, not sent, so it can be read from the parent's queue without the
    // parent handling it.
    ASSERT_TRUE(PeekMessageA(&posted, parent, WM_CONTEXTMENU, WM_CONTEXTMENU, PM_REMOVE));
    EXPECT_EQ(posted.wParam, reinterpret_cast<WPARAM>(parent)) << "as if it were the parent's own";
    EXPECT_EQ(posted.lParam, where);

    // Wine refuses to post WM_HELP (its parameter is a pointer), so the parent may get nothing;
    // what it gets must still carry its own handle.
    HELPINFO help = {sizeof help, HELPINFO_WINDOW, 0, window, 0, {12, 34}};
    EXPECT_EQ(SendMessageA(window, WM_HELP, 0, reinterpret_cast<LPARAM>(&help)), 1);
    if (PeekMessageA(&posted, parent, WM_HELP, WM_HELP, PM_REMOVE)) {
        EXPECT_EQ(posted.wParam, reinterpret_cast<WPARAM>(parent));
    }
    EXPECT_EQ(defaults.Count(window, WM_CONTEXTMENU), 0);
    EXPECT_EQ(defaults.Count(window, WM_HELP), 0);
    DestroyWindow(parent);
    // Removes a quit left by the preview window before the full-screen window is created on the
    // same thread.
    hosttest::TakeQuit();

    // Full screen: both go the ordinary way, and neither ends the saver.
    window = hosttest::CreateSaverWindow();
    ASSERT_NE(window, nullptr);
    SendMessageA(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), where);
    SendMessageA(window, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
    // The recorder from the preview half is still installed. It counts by window and both counts
    // were just seen to be zero, so the 1 belongs to this window even if the system reused the
    // handle.
    EXPECT_EQ(defaults.Count(window, WM_CONTEXTMENU), 1);
    EXPECT_EQ(defaults.Count(window, WM_HELP), 1);
    EXPECT_EQ(TakeCloseRequests(window), 0);
}

TEST_F(SaverChain, OnceClosingInputAndTimerMessagesBypassTheChain) {
    HWND window = hosttest::CreateSaverWindow();
    ASSERT_NE(window, nullptr);
    DefaultProcRecorder defaults;

    // Not yet closing: timer messages and paint requests go through the chain.
    EXPECT_EQ(SendMessageA(window, WM_TIMER, 77, 0), 0);
    EXPECT_EQ(defaults.Count(window, WM_TIMER), 1);
    ShowArrow();
    SendMessageA(window, WM_PAINT, 0, 0);
    EXPECT_TRUE(CursorHidden());
    EXPECT_EQ(defaults.Count(window, WM_PAINT), 0) << "the scene validates it";

    // Set directly instead of through a real close, so the window stays alive and can be probed in
    // this state.
    hostState.closing = true;
    // Drops the counts of the first half; without this the WM_TIMER count would still be 1 when 0
    // is expected.
    defaults.Clear();
    hostState.mousePoint = {-100000, -100000};  // any cursor position would be a large move
    const UINT input[] = {WM_KEYDOWN,     WM_SYSKEYDOWN,  WM_MOUSEMOVE,
                          WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    for (UINT message : input) {
        SCOPED_TRACE(testing::Message() << "message 0x" << std::hex << message);
        SendMessageA(window, message, message == WM_KEYDOWN ? 'A' : 0, 0);
        EXPECT_EQ(TakeCloseRequests(window), 0);
        // The messages in the list all differ, so each count starts at zero and needs no clearing
        // between rounds.
        EXPECT_EQ(defaults.Count(window, message), 1) << "handled by the platform default";
    }
    EXPECT_EQ(SendMessageA(window, WM_TIMER, 77, 0), 0);
    EXPECT_EQ(defaults.Count(window, WM_TIMER), 0) << "timer messages are dropped";
    ShowArrow();
    SendMessageA(window, WM_PAINT, 0, 0);
    // The arrow put up just before survives, because the handler that hid it in the first half is
    // no longer reached.
    EXPECT_FALSE(CursorHidden()) << "no more cursor hiding";
    EXPECT_EQ(defaults.Count(window, WM_PAINT), 1);
}

// One message with its parameters. The closes column holds for a full-screen run only; the test of
// the protected modes sends the same rows and expects zero for each.
struct Event {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    int closes;  // close requests it queues in a full-screen run
};

// Covers closing and non-closing inputs side by side. The resume rows pin down the failure flag: a
// resume with lParam 1 does not close, but with 0 or 2 it does, and a suspend with 1 still closes,
// so the flag counts for resumes alone. The system key's lParam is 0x20000001, a repeat count of 1
// plus the Alt bit. PBT_APMPOWERSTATUSCHANGE is left out because its outcome depends on the
// remembered AC line state; it has its own test.
const Event kEvents[] = {
    {"key", WM_KEYDOWN, 'A', 1, 1},
    {"system key", WM_SYSKEYDOWN, VK_MENU, 1 | (1 << 29), 1},
    {"left button", WM_LBUTTONDOWN, MK_LBUTTON, 0, 1},
    {"right button", WM_RBUTTONDOWN, MK_RBUTTON, 0, 1},
    {"middle button", WM_MBUTTONDOWN, MK_MBUTTON, 0, 1},
    {"mouse far from the reference", WM_MOUSEMOVE, 0, 0, 1},
    {"key released", WM_KEYUP, 'A', 1, 0},
    {"button released", WM_LBUTTONUP, 0, 0, 0},
    {"wheel", WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0, 0},
    {"deactivated", WM_ACTIVATEAPP, 0, 0, 1},
    {"activated", WM_ACTIVATEAPP, 1, 0, 0},
    {"critical resume", WM_POWER, PWR_CRITICALRESUME, 0, 1},
    {"suspend request", WM_POWER, PWR_SUSPENDREQUEST, 0, 0},
    {"suspend resume", WM_POWER, PWR_SUSPENDRESUME, 0, 0},
    {"query suspend", WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0, 1},
    {"query standby", WM_POWERBROADCAST, 1, 0, 1},
    {"query suspend failed", WM_POWERBROADCAST, 2, 0, 1},
    {"query standby failed", WM_POWERBROADCAST, 3, 0, 1},
    {"suspend", WM_POWERBROADCAST, PBT_APMSUSPEND, 0, 1},
    {"suspend with the failure bit", WM_POWERBROADCAST, PBT_APMSUSPEND, 1, 1},
    {"standby", WM_POWERBROADCAST, 5, 0, 1},
    {"resume critical", WM_POWERBROADCAST, PBT_APMRESUMECRITICAL, 0, 1},
    {"resume suspend", WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0, 1},
    {"resume standby", WM_POWERBROADCAST, 8, 0, 1},
    {"resume automatic", WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0, 1},
    {"resume critical from failure", WM_POWERBROADCAST, PBT_APMRESUMECRITICAL, 1, 0},
    {"resume suspend from failure", WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 1, 0},
    {"resume standby from failure", WM_POWERBROADCAST, 8, 1, 0},
    {"resume automatic from failure", WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 1, 0},
    {"resume with another flag", WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 2, 1},
    {"battery low", WM_POWERBROADCAST, PBT_APMBATTERYLOW, 0, 1},
    {"OEM event", WM_POWERBROADCAST, PBT_APMOEMEVENT, 0, 1},
    {"power broadcast 12", WM_POWERBROADCAST, 12, 0, 1},
    {"power broadcast 17", WM_POWERBROADCAST, 17, 0, 1},
    {"power broadcast 19", WM_POWERBROADCAST, 19, 0, 1},
    {"power setting change", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, 0, 1},
};

TEST_F(SaverChain, DismissalRulesInAFullScreenRun) {
    HWND window = hosttest::CreateSaverWindow();
    ASSERT_NE(window, nullptr);
    for (const Event& event : kEvents) {
        SCOPED_TRACE(event.name);
        // Renewed for each event because a large mouse move overwrites it. With the cursor at
        // (500, 300) the distance is 100500 by 100300 pixels, so the move is large wherever the
        // pointer really is.
        hostState.mousePoint = {-100000, -100000};
        SendMessageA(window, event.message, event.wParam, event.lParam);
        // Taking the requests out of the queue also keeps them from being dispatched, so one
        // window lasts through the whole table.
        EXPECT_EQ(TakeCloseRequests(window), event.closes);
    }
    // The large move became the new reference: the cursor's position when it was handled. (A
    // parallel test may move the pointer meanwhile; then it is one of the two readings.)
    hostState.mousePoint = {-100000, -100000};
    POINT before, after;
    // Read on both sides of the message, so that a pointer moved once in between still matches one
    // of the readings.
    GetCursorPos(&before);
    SendMessageA(window, WM_MOUSEMOVE, 0, 0);
    GetCursorPos(&after);
    const POINT reference = hostState.mousePoint;
    // Compared as whole points; an x from one reading with a y from the other does not pass.
    EXPECT_TRUE((reference.x == before.x && reference.y == before.y) ||
                (reference.x == after.x && reference.y == after.y));
}

TEST_F(SaverChain, NothingEndsThePreviewOrAWindowThatChecksOrCloses) {
    HWND parent = hosttest::CreatePreviewParent();
    // Each mode sets exactly one of the three flags, which shows that each is enough by itself to
    // hold back the close requests.
    struct Mode {
        const char* name;
        bool preview, checkingPassword, closing;
    };
    const Mode modes[] = {{"preview", true, false, false},
                          {"checking the password", false, true, false},
                          {"closing", false, false, true}};
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        HWND window =
            mode.preview ? hosttest::CreatePreviewSaver(parent) : hosttest::CreateSaverWindow();
        ASSERT_NE(window, nullptr);
        // Set once the window exists, so that its creation runs as usual in each mode.
        hostState.checkingPassword = mode.checkingPassword;
        hostState.closing = mode.closing;
        for (const Event& event : kEvents) {
            SCOPED_TRACE(event.name);
            hostState.mousePoint = {-100000, -100000};
            // The reference point is far away here too, so a mouse move would close if the mode
            // did not prevent it.
            SendMessageA(window, event.message, event.wParam, event.lParam);
            EXPECT_EQ(TakeCloseRequests(window), 0);
        }
        // Cleared before the window is destroyed, so that its end is handled in the ordinary state
        // and the next mode starts with neither flag set.
        hostState.checkingPassword = hostState.closing = false;
        DestroyWindow(window);
        hosttest::TakeQuit();
    }
    DestroyWindow(parent);
}

TEST_F(SaverChain, CursorRequestsAndShowingKeepTheCursorHidden) {
    HWND window = hosttest::CreateSaverWindow();
    ASSERT_NE(window, nullptr);
    DefaultProcRecorder defaults;

    ShowArrow();
    // The parameter carries the hit-test code in the low word and the mouse message that caused
    // the request in the high word. Answering 1 ends the processing; the default procedure could
    // otherwise put the class cursor back.
    EXPECT_EQ(SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              1);
    EXPECT_TRUE(CursorHidden());
    EXPECT_EQ(defaults.Count(window, WM_SETCURSOR), 0) << "answered at once";

    ShowArrow();
    SendMessageA(window, WM_SHOWWINDOW, TRUE, 0);
    EXPECT_TRUE(CursorHidden()) << "being shown";
    ShowArrow();
    // The same message with FALSE must leave the arrow alone, so the handler has to look at wParam
    // and not just at the message.
    SendMessageA(window, WM_SHOWWINDOW, FALSE, 0);
    EXPECT_FALSE(CursorHidden()) << "being hidden";
    EXPECT_EQ(TakeCloseRequests(window), 0);
}

TEST_F(SaverChain, PowerStatusChangeClosesOnlyWhenTheAcLineChanged) {
    SYSTEM_POWER_STATUS power;
    ASSERT_TRUE(GetSystemPowerStatus(&power));
    const BYTE now = power.ACLineStatus;  // Wine: 1, on line
    const BYTE other = now == 1 ? 0 : 1;
    struct Case {
        const char* name;
        BYTE known;
        int closes;
    };
    const Case cases[] = {{"unchanged", now, 0},
                          {"changed", other, 1},
                          {"unknown before", AC_LINE_UNKNOWN, now == AC_LINE_UNKNOWN ? 0 : 1}};
    HWND window = hosttest::CreateSaverWindow();
    ASSERT_NE(window, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hostState.acLineStatus = c.known;
        SendMessageA(window, WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, 0);
        EXPECT_EQ(TakeCloseRequests(window), c.closes);
        EXPECT_EQ(hostState.acLineStatus, now) << "the status is remembered either way";
        SendMessageA(window, WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, 0);
        EXPECT_EQ(TakeCloseRequests(window), 0) << "the next notice finds no change";
    }
}

// The calling convention has to match the library's exports: on 32-bit x86 a WINAPI function
// removes its own arguments, so a mismatch would unbalance the stack.
typedef void(WINAPI* ScriptAnswers)(const char*);
typedef int(WINAPI* CallCount)();

TEST_F(SaverChain, OutsideThe9xFamilyTheFirstCloseEndsTheSaverWithoutAsking) {
    // The rest of the test holds only for this branch of the platform check, so it stops here if
    // the flag is set.
    ASSERT_FALSE(hostState.onWin9x);
    // A verifier in place, as if a password were in force, that would refuse.
    HMODULE verifier = LoadLibraryA(testsupport::WindowsPath(VORTIGRID_PASSWORD_STANDIN).c_str());
    ASSERT_NE(verifier, nullptr);
    hostState.passwordLibrary = verifier;
    // GetProcAddress returns a generic function pointer; the step through void* converts it
    // without a warning about mismatched function types.
    hostState.verifyPassword = reinterpret_cast<VerifyPasswordFunction>(
        reinterpret_cast<void*>(GetProcAddress(verifier, "VerifyScreenSavePwd")));
    auto script = reinterpret_cast<ScriptAnswers>(
        reinterpret_cast<void*>(GetProcAddress(verifier, "StandInScriptAnswers")));
    auto calls = reinterpret_cast<CallCount>(
        reinterpret_cast<void*>(GetProcAddress(verifier, "StandInCallCount")));
    // A missing export comes back as null, so all three are checked before the first call through
    // any of them.
    ASSERT_TRUE(hostState.verifyPassword && script && calls);
    script("0");

    HWND window = hosttest::CreateSaverWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SendMessageA(window, WM_APP, 0, 0), 0) << "no verifier request here";
    // Posted and then pumped, unlike in the tests above: here the close request stays in the queue
    // and is carried out until the window is gone, with five seconds as the limit.
    PostMessageA(window, WM_KEYDOWN, 'A', 1);
    EXPECT_TRUE(hosttest::PumpUntilDestroyed(window, 5000));
    EXPECT_TRUE(hosttest::TakeQuit());
    // The count is what rules out a verifier that was asked and then ignored; the window's end
    // alone would not show that.
    EXPECT_EQ(calls(), 0) << "the verifier is never asked";
    // Both fields are cleared before the library is freed, so that the reset in TearDown finds no
    // pointer into an unloaded module.
    hostState.verifyPassword = nullptr;
    hostState.passwordLibrary = nullptr;
    FreeLibrary(verifier);
}

}  // namespace
