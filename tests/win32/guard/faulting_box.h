// A stand-in for the display settings' preview box that lives on the saver's own thread, so the
// saver's loop dispatches its messages as well as the saver window's. Once the scene has drawn a
// few frames through that loop, the box faults in its own window procedure: a raised exception or
// a read of unreadable memory.
//
// The fault comes from a posted message, not from a timer callback: under Wine, as documented for
// Windows, DispatchMessageA swallows an exception raised in a timer callback, so one raised there
// would never reach the guard.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <string>

#include "win32/host_state.h"
#include "core/motion.h"
#include "win32/render_target.h"

namespace guardtest {

struct LoopFault {
    // What to do: read `address` (an access violation) when set, else raise `code`.
    const volatile char* address = nullptr;
    DWORD code = 0;

    // What the box saw when it faulted.
    bool faulted = false;
    bool saverWasRunning = false;  // the saver window was its child and had drawn frames
    int ticks = 0;
};

constexpr UINT kFaultMessage = WM_APP + 1;
constexpr UINT_PTR kWatchTimer = 1;
constexpr double kFramesBeforeFault = 3;
constexpr int kMaxTicks = 500;  // 10 s of 20 ms ticks, then the box gives up

inline LoopFault*& ActiveFault() {
    static LoopFault* active = nullptr;
    return active;
}

inline LRESULT CALLBACK FaultingBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    LoopFault* fault = ActiveFault();
    switch (message) {
    case WM_TIMER:
        if (wParam != kWatchTimer || !fault) break;
        if (motionSchedule.frameCount >= kFramesBeforeFault) {
            KillTimer(box, kWatchTimer);
            fault->saverWasRunning = IsWindow(hostState.mainWindow) &&
                                     GetParent(hostState.mainWindow) == box &&
                                     renderTarget.timerId != 0;
            PostMessageA(box, kFaultMessage, 0, 0);
        } else if (++fault->ticks > kMaxTicks) {
            // The scene never ran: end the saver's loop the ordinary way, so the run returns
            // instead of hanging, and the caller sees that nothing faulted.
            KillTimer(box, kWatchTimer);
            DestroyWindow(box);
        }
        return 0;
    case kFaultMessage:
        if (!fault || fault->faulted) return 0;
        fault->faulted = true;
        if (fault->address) {
            const char value = *fault->address;
            (void)value;
        } else {
            RaiseException(fault->code, 0, 0, nullptr);
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcA(box, message, wParam, lParam);
}

// A hidden box of our own, watching for the scene from the moment a saver loop starts to pump.
inline HWND CreateFaultingBox(LoopFault* fault) {
    const char kClass[] = "GuardTestFaultingBox";
    WNDCLASSA windowClass = {};
    if (!GetClassInfoA(GetModuleHandleA(nullptr), kClass, &windowClass)) {
        windowClass.lpfnWndProc = FaultingBoxProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kClass;
        RegisterClassA(&windowClass);
    }
    HWND box = CreateWindowExA(0, kClass, "preview box", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 80, 60,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!box) return nullptr;
    ActiveFault() = fault;
    SetTimer(box, kWatchTimer, 20, nullptr);
    return box;
}

// The preview command tail for `box`, as the display settings would pass it.
inline std::string PreviewTail(HWND box) {
    const std::uintptr_t handle = reinterpret_cast<std::uintptr_t>(box);
    return "/p " + std::to_string(static_cast<std::uint32_t>(handle));
}

}  // namespace guardtest
