// Configure mode: when its window cannot be made, the mode must end, not wait for messages that
// no window will ever bring; when it runs, every resize re-fits the projection to the new client
// area.
#include <gtest/gtest.h>

#include "win32/demonstration.h"
#include "saver_chain.h"
#include "win32/render_target.h"
#include "win_process.h"

#include <windows.h>

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>

namespace {

int demoCreations = 0;

// Refuses the creation of every "TestProg" window on this thread, as a failing CreateWindowExA.
LRESULT CALLBACK RefuseDemoWindow(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTA* create = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
        if (!IS_INTRESOURCE(create->lpszClass) && std::strcmp(create->lpszClass, "TestProg") == 0) {
            ++demoCreations;
            return 1;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

struct DemoRun {
    int result = -12345;
    int windowsLeft = -1;
};

DWORD WINAPI RunRefused(void* data) {
    DemoRun* run = static_cast<DemoRun*>(data);
    HHOOK hook = SetWindowsHookExA(WH_CBT, RefuseDemoWindow, nullptr, GetCurrentThreadId());
    if (!hook) return 1;
    run->result = PrepareConfiguration(GetModuleHandleA(nullptr));
    UnhookWindowsHookEx(hook);
    run->windowsLeft = 0;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND, LPARAM count) WINAPI -> BOOL {
            ++*reinterpret_cast<int*>(count);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&run->windowsLeft));
    return 0;
}

TEST(Configuration, EndsAtOnceWithZeroWhenItsWindowCannotBeCreated) {
    DemoRun run;
    HANDLE thread = CreateThread(nullptr, 0, RunRefused, &run, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // On failure the thread stays blocked in its message loop; the process's end removes it.
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0)
        << "still waiting for messages without a window";
    DWORD threadCode = 99;
    GetExitCodeThread(thread, &threadCode);
    CloseHandle(thread);
    ASSERT_EQ(threadCode, 0u) << "the hook could not be installed";
    EXPECT_EQ(demoCreations, 1) << "the demonstration window was not asked for exactly once";
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.windowsLeft, 0) << "no About box or other window may be left";
}

// The demonstration run as the program runs it, on a thread of its own. A message-only window
// of ours on that thread lets the test act inside the demonstration's loop, where its OpenGL
// context is current: resize the demonstration window, then read back what the context holds.
const UINT kResizeAndRead = WM_APP + 2;

struct Readback {
    int outerWidth = 0, outerHeight = 0;  // asked for
    bool contextCurrent = false;
    RECT client = {};
    GLint viewport[4] = {};
    GLdouble projection[16] = {};
};

LRESULT CALLBACK ReadbackProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kResizeAndRead) return DefWindowProcA(window, message, wParam, lParam);
    Readback* readback = reinterpret_cast<Readback*>(lParam);
    HWND demo = testsupport::FindThreadWindow(GetCurrentThreadId(), "TestProg", nullptr);
    if (!demo) return 0;
    // On the window's own thread the size change (and its WM_SIZE) is handled before this returns.
    SetWindowPos(demo, nullptr, 0, 0, readback->outerWidth, readback->outerHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetClientRect(demo, &readback->client);
    readback->contextCurrent =
        renderTarget.renderContext && wglGetCurrentContext() == renderTarget.renderContext;
    glGetIntegerv(GL_VIEWPORT, readback->viewport);
    glGetDoublev(GL_PROJECTION_MATRIX, readback->projection);
    return 1;
}

struct DemoSession {
    HWND readbackWindow = nullptr;
    int result = -12345;
};

DWORD WINAPI RunDemonstration(void* data) {
    DemoSession* session = static_cast<DemoSession*>(data);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = ReadbackProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "ConfigurationTestReadback";
    RegisterClassA(&windowClass);
    session->readbackWindow =
        CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                        windowClass.hInstance, nullptr);
    session->result = PrepareConfiguration(GetModuleHandleA(nullptr));
    DestroyWindow(session->readbackWindow);
    return 0;
}

// Starts the demonstration on a thread of its own, as the program runs it; `about` is its About
// box once it is up, or stays null if it did not come within 15 s.
HANDLE StartDemonstration(DemoSession* session, DWORD* threadId, HWND* about) {
    HANDLE thread = CreateThread(nullptr, 0, RunDemonstration, session, 0, threadId);
    *about = nullptr;
    if (thread)
        testsupport::WaitUntil(
            [&] {
                *about = testsupport::FindThreadWindow(*threadId, "#32770", "About...");
                return *about != nullptr;
            },
            15000);
    return thread;
}

TEST(Configuration, EveryResizeRefitsTheProjectionToTheNewClientArea) {
    DemoSession session;
    DWORD threadId = 0;
    HWND about = nullptr, demo = nullptr;
    HANDLE thread = StartDemonstration(&session, &threadId, &about);
    ASSERT_NE(thread, nullptr);
    const bool started = about != nullptr;
    if (started) PostMessageA(about, WM_COMMAND, IDOK, 0);
    const bool shown =
        started && testsupport::WaitUntil(
                       [&] {
                           demo = testsupport::FindThreadWindow(threadId, "TestProg", nullptr);
                           return demo && IsWindowVisible(demo);
                       },
                       5000);

    // Wide, then tall: each differs from the square-ish area the scene was prepared for and from
    // the one before.
    const struct {
        const char* name;
        int width, height;
    } sizes[] = {{"wide", 480, 200}, {"tall", 200, 420}};
    Readback seen[2];
    bool answered[2] = {false, false};
    for (int i = 0; i < 2 && shown; ++i) {
        seen[i].outerWidth = sizes[i].width;
        seen[i].outerHeight = sizes[i].height;
        DWORD_PTR reply = 0;
        answered[i] =
            SendMessageTimeoutA(session.readbackWindow, kResizeAndRead, 0,
                                reinterpret_cast<LPARAM>(&seen[i]), SMTO_NORMAL, 10000, &reply) &&
            reply == 1;
    }

    // A key ends the demonstration; whatever went wrong above, the thread is not left waiting.
    if (demo) PostMessageA(demo, WM_KEYDOWN, VK_SPACE, 0);
    PostThreadMessageA(threadId, WM_QUIT, 0, 0);
    const bool ended = WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0;
    CloseHandle(thread);
    ASSERT_TRUE(started) << "no About box";
    ASSERT_TRUE(shown) << "the demonstration window was not shown";
    EXPECT_TRUE(ended);
    EXPECT_EQ(session.result, 0);

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(sizes[i].name);
        ASSERT_TRUE(answered[i]) << "the demonstration's thread did not answer";
        ASSERT_TRUE(seen[i].contextCurrent);
        const int width = seen[i].client.right, height = seen[i].client.bottom;
        ASSERT_GT(width, 0);
        ASSERT_GT(height, 0);
        ASSERT_GT(std::abs(width - height), 50) << width << " x " << height;
        EXPECT_EQ(seen[i].viewport[0], 0);
        EXPECT_EQ(seen[i].viewport[1], 0);
        EXPECT_EQ(seen[i].viewport[2], width);
        EXPECT_EQ(seen[i].viewport[3], height);
        // glFrustum(-1, 1, -a, a, 1, far) with a = height / width: the horizontal scale stays 1,
        // the vertical one is 1 / a.
        EXPECT_NEAR(seen[i].projection[0], 1.0, 1e-6);
        const double expected = static_cast<double>(width) / height;
        EXPECT_NEAR(seen[i].projection[5], expected, expected * 1e-6);
    }
}

// The class and window the demonstration really makes, read back from them while its About box is
// up (the window still hidden) and once it is shown; then what its painting and erasing do.
TEST(Configuration, TheDemonstrationsClassAndWindowAreThoseOfTheTablesAndItNeverErases) {
    DemoSession session;
    DWORD threadId = 0;
    HWND about = nullptr, demo = nullptr;
    HANDLE thread = StartDemonstration(&session, &threadId, &about);
    ASSERT_NE(thread, nullptr);
    const bool started = about != nullptr;
    demo = testsupport::FindThreadWindow(threadId, "TestProg", nullptr);
    const DWORD hiddenStyle = demo ? static_cast<DWORD>(GetWindowLongA(demo, GWL_STYLE)) : 0;
    if (started) PostMessageA(about, WM_COMMAND, IDOK, 0);
    const bool shown = started && demo &&
                       testsupport::WaitUntil([&] { return IsWindowVisible(demo) != FALSE; }, 5000);

    bool erasedWhite = true, platformWouldErase = false;
    LRESULT eraseResult = -1;
    bool validated = false;
    hosttest::DefaultProcRecorder* defaults = nullptr;
    if (shown) {
        // Erasing, given a black bitmap: it stays black. The platform's own erasing would fill it
        // with the class's white brush, as the last look shows.
        {
            const testsupport::FilledBitmap black(BLACK_BRUSH);
            DWORD_PTR reply = 0;
            if (SendMessageTimeoutA(demo, WM_ERASEBKGND, black.AsParam(), 0, SMTO_NORMAL, 5000,
                                    &reply))
                eraseResult = static_cast<LRESULT>(reply);
            erasedWhite = black.Centre() == RGB(255, 255, 255);
            DefWindowProcA(demo, WM_ERASEBKGND, black.AsParam(), 0);
            platformWouldErase = black.Centre() == RGB(255, 255, 255);
        }

        // Painting: the demonstration's loop validates the region itself, without the platform's
        // default handling (which would validate it too). From here on only the demonstration's
        // thread calls the default procedure, until it has ended.
        defaults = new hosttest::DefaultProcRecorder;
        InvalidateRect(demo, nullptr, FALSE);
        validated =
            testsupport::WaitUntil([&] { return !GetUpdateRect(demo, nullptr, FALSE); }, 5000);
    }
    // Read while the demonstration's thread still runs: its windows go with it.
    ULONG_PTR seen[12] = {};
    if (demo) {
        const int fields[] = {GCL_STYLE,      GCLP_WNDPROC,       GCL_CBCLSEXTRA,
                              GCL_CBWNDEXTRA, GCLP_HMODULE,       GCLP_HICON,
                              GCLP_HCURSOR,   GCLP_HBRBACKGROUND, GCLP_MENUNAME};
        for (int i = 0; i < 9; ++i) seen[i] = GetClassLongPtrA(demo, fields[i]);
        seen[9] = static_cast<DWORD>(GetWindowLongA(demo, GWL_STYLE));
        seen[10] = static_cast<DWORD>(GetWindowLongA(demo, GWL_EXSTYLE));
        seen[11] = reinterpret_cast<ULONG_PTR>(GetParent(demo));
    }

    if (demo) PostMessageA(demo, WM_KEYDOWN, VK_SPACE, 0);
    PostThreadMessageA(threadId, WM_QUIT, 0, 0);
    const bool ended = WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0;
    CloseHandle(thread);
    const int paintsToDefault = defaults ? defaults->Count(demo, WM_PAINT) : -1;
    delete defaults;
    ASSERT_TRUE(started) << "no About box";
    ASSERT_NE(demo, nullptr) << "no TestProg window while the About box is up";
    ASSERT_TRUE(shown) << "the demonstration window was not shown";
    EXPECT_TRUE(ended);

    EXPECT_EQ(seen[0], static_cast<ULONG_PTR>(CS_OWNDC | CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(seen[1], reinterpret_cast<ULONG_PTR>(&DemoWindowProc));
    EXPECT_EQ(seen[2], 0u) << "class extra bytes";
    EXPECT_EQ(seen[3], 0u) << "window extra bytes";
    EXPECT_EQ(seen[4], reinterpret_cast<ULONG_PTR>(GetModuleHandleA(nullptr)));
    EXPECT_EQ(seen[5], reinterpret_cast<ULONG_PTR>(LoadIconA(nullptr, IDI_APPLICATION)));
    EXPECT_EQ(seen[6], reinterpret_cast<ULONG_PTR>(LoadCursorA(nullptr, IDC_ARROW)));
    EXPECT_EQ(seen[7], reinterpret_cast<ULONG_PTR>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(seen[8], 0u) << "menu";

    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    // Created hidden; the modal About box disables its owner while it is up.
    EXPECT_EQ(hiddenStyle & ~WS_DISABLED, style) << std::hex << hiddenStyle;
    EXPECT_EQ(static_cast<DWORD>(seen[9]), style | WS_VISIBLE);
    // Extended style none; the platform itself adds the raised edge of every resizable frame.
    EXPECT_EQ(static_cast<DWORD>(seen[10]) & ~WS_EX_WINDOWEDGE, 0u);
    EXPECT_EQ(seen[11], 0u) << "parent";

    EXPECT_EQ(eraseResult, 1);
    EXPECT_FALSE(erasedWhite) << "the background was erased";
    EXPECT_TRUE(platformWouldErase) << "the check could not have seen an erase";
    EXPECT_TRUE(validated) << "a paint request was left unvalidated";
    EXPECT_EQ(paintsToDefault, 0) << "painting went to the platform's default";
}

}  // namespace
