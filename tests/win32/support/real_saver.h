// The real RunSaver, run on the test's thread as the program runs it, with a second thread that
// plays the user or the system: it waits for the saver's window, acts on it, and then asks the
// saver to close. A saver that ignores the request is stopped with a quit message, so that a
// broken saver fails its test rather than hanging it.
#pragma once

#include <atomic>
#include <thread>

#include "win32/saver_window.h"
#include "saver_chain.h"

namespace hosttest {

struct SaverRun {
    int result = -12345;
    bool windowFound = false;
};

// The saver window of this process: the preview child of `parent`, or the full-screen window.
inline HWND FindRealSaver(HWND parent) {
    HWND window = parent ? FindWindowExA(parent, nullptr, kSaverClass, "Preview")
                         : FindWindowA(kSaverClass, "Screen Saver");
    return window && IsWindowVisible(window) ? window : nullptr;
}

// Runs RunSaver(parent) here; `act(window)` runs on another thread once the window is up.
template <typename Act>
SaverRun RunRealSaver(HWND parent, Act act) {
    SaverRun run;
    std::atomic<bool> done{false};
    const DWORD saverThread = GetCurrentThreadId();
    std::thread user([&] {
        HWND window = nullptr;
        const DWORD start = GetTickCount();
        while (!done && !(window = FindRealSaver(parent)) && GetTickCount() - start < 10000)
            Sleep(10);
        if (window) {
            run.windowFound = true;
            act(window);
            PostMessageA(window, WM_CLOSE, 0, 0);
        }
        for (int i = 0; i < 100 && !done; ++i) Sleep(50);
        if (!done) PostThreadMessageA(saverThread, WM_QUIT, 0, 0);
    });
    run.result = RunSaver(parent);
    done = true;
    user.join();
    return run;
}

// Waits up to `milliseconds` for `window` to be destroyed (by its own thread).
inline bool WaitUntilGone(HWND window, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    while (IsWindow(window)) {
        if (GetTickCount() - start >= milliseconds) return false;
        Sleep(10);
    }
    return true;
}

}  // namespace hosttest
