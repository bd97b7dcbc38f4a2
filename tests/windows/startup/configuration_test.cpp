// Configure mode when its window cannot be made: the mode must end, not wait for messages that no
// window will ever bring.
#include <gtest/gtest.h>

#include "demo/demonstration.h"

#include <windows.h>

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
        [](HWND, LPARAM count) -> BOOL {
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

}  // namespace
