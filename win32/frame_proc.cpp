#include "win32/frame_proc.h"

#include "win32/display_power.h"
#include "win32/host_state.h"
#include "win32/window_chain.h"

#include <cstdlib>

namespace {

// The host's only way of asking the saver to end.
void RequestClose(HWND window) { PostMessageA(window, WM_CLOSE, 0, 0); }

void HideCursor() { SetCursor(nullptr); }

BYTE CurrentAcLineStatus() {
    SYSTEM_POWER_STATUS status;
    return GetSystemPowerStatus(&status) ? status.ACLineStatus : AC_LINE_UNKNOWN;
}

// Power notifications that mean the machine was or is about to be away from the user.
void ApplyPowerBroadcast(HWND window, WPARAM event, LPARAM data) {
    switch (event) {
    case PBT_APMRESUMECRITICAL:
    case PBT_APMRESUMESUSPEND:
    case PBT_APMRESUMESTANDBY:
    case PBT_APMRESUMEAUTOMATIC:
        // A resume after a failed suspend never left the user.
        if (!(data & PBTF_APMRESUMEFROMFAILURE)) RequestClose(window);
        break;
    case PBT_POWERSETTINGCHANGE:
        // The display going off ends the saver; its being on or dimmed (which registering brings
        // at once) does not. Any other setting ends it, as any other event does.
        if (!DisplayStaysOn(data)) RequestClose(window);
        break;
    case PBT_APMPOWERSTATUSCHANGE: {
        const BYTE status = CurrentAcLineStatus();
        if (status != hostState.acLineStatus) RequestClose(window);
        hostState.acLineStatus = status;
        break;
    }
    default:  // the suspend queries and notices (0..5) and everything not listed above
        RequestClose(window);
        break;
    }
}

// The dismissal rules. Returns true when the message is answered here with `result`.
bool ApplyDismissalRules(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        RequestClose(window);
        break;
    case WM_MOUSEMOVE: {
        // Judged by where the cursor is now, not by the coordinates the message carries; small
        // moves add up because the reference stays put until one closes. A position that cannot
        // be read is no move at all.
        POINT p;
        if (!GetCursorPos(&p)) break;
        const unsigned distance = static_cast<unsigned>(std::abs(p.x - hostState.mousePoint.x)) +
                                  static_cast<unsigned>(std::abs(p.y - hostState.mousePoint.y));
        if (distance > hostState.wakeThreshold) {
            RequestClose(window);
            hostState.mousePoint = p;
        }
        break;
    }
    case WM_SHOWWINDOW:
        if (wParam != 0) HideCursor();
        break;
    case WM_ACTIVATEAPP:
        if (wParam == 0) RequestClose(window);
        break;
    case WM_SETCURSOR:
        HideCursor();
        *result = 1;
        return true;
    case WM_POWER:
        if (wParam == PWR_CRITICALRESUME) RequestClose(window);
        break;
    case WM_POWERBROADCAST:
        ApplyPowerBroadcast(window, wParam, lParam);
        break;
    default:
        break;
    }
    return false;
}

}  // namespace

LRESULT CALLBACK HostFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        // Detach the input method so that typing wakes the saver instead of composing; only if
        // the input-method library is already in the process (we never load it).
        HMODULE imm = GetModuleHandleA("IMM32.DLL");
        if (imm) {
            hostState.imeLibrary = imm;
            hostState.associateContext = reinterpret_cast<AssociateContextFunction>(
                reinterpret_cast<void*>(GetProcAddress(imm, "ImmAssociateContext")));
            if (hostState.associateContext)
                hostState.savedInputContext = hostState.associateContext(window, nullptr);
        }
        GetCursorPos(&hostState.mousePoint);
        if (!hostState.isPreview) {
            HideCursor();
            RegisterDisplayNotifications(window);  // nothing draws for a dark screen
        }
        break;
    }
    case WM_DESTROY:
        if (hostState.imeLibrary && hostState.associateContext && hostState.savedInputContext)
            hostState.associateContext(window, hostState.savedInputContext);
        UnregisterDisplayNotifications();
        PostQuitMessage(0);
        break;
    case WM_SETTEXT:
        return 0;  // the title never changes
    case WM_PAINT:
        if (hostState.closing) return DefWindowProcA(window, message, wParam, lParam);
        if (!hostState.isPreview) HideCursor();
        break;
    case WM_HELP:
    case WM_CONTEXTMENU:
        if (hostState.isPreview) {
            // Help in the preview belongs to the settings dialog that owns it.
            HWND parent = GetParent(window);
            if (parent && IsWindow(parent))
                PostMessageA(parent, message, reinterpret_cast<WPARAM>(parent), lParam);
            return 1;
        }
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (hostState.closing) return DefWindowProcA(window, message, wParam, lParam);
        break;
    case WM_SYSCOMMAND:
        if (!hostState.isPreview) {
            switch (wParam) {
            case SC_NEXTWINDOW:
            case SC_PREVWINDOW:
            case SC_SCREENSAVE:
                return 0;  // no task switching, and no saver started on top of this one
            case SC_MONITORPOWER:
                RequestClose(window);  // and the default handling still powers the monitor
                break;
            default:
                break;
            }
        }
        break;
    case WM_TIMER:
        if (hostState.closing) return 0;
        Sleep(0);  // give the rest of the time slice away: the saver must not hog the machine
        break;
    default:
        break;
    }
    return SceneWindowProc(window, message, wParam, lParam);
}

LRESULT HostDefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!hostState.isPreview && !hostState.closing) {
        if (message == WM_CLOSE) {
            if (hostState.onWin9x && !VerifyPasswordIfNeeded(window)) {
                // Moves made while the prompt was up must not count towards the next wake-up.
                GetCursorPos(&hostState.mousePoint);
                return 0;
            }
        } else if (message == WM_APP) {
            if (hostState.onWin9x)
                return hostState.verifyPassword ? hostState.verifyPassword(window) : 1;
        } else if (!hostState.checkingPassword) {
            LRESULT result = 0;
            if (ApplyDismissalRules(window, message, wParam, lParam, &result)) return result;
        }
    }
    // The tail, in every mode: let the shell know we would rather it did not start AutoPlay.
    if (hostState.autoPlayMessage != 0 && message == hostState.autoPlayMessage) {
        RequestClose(window);
        return hostState.verifyPassword ? 1 : 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool VerifyPasswordIfNeeded(HWND window) {
    if (hostState.checkingPassword || hostState.closing) return false;
    if (!hostState.verifyPassword) {
        hostState.closing = true;
        return true;
    }
    // One gesture can queue several close requests: refuse those that arrived right after a check,
    // or during it. A request counts from when it was posted (the time of the message being
    // handled), not from when we get to it: working through a flood of queued requests can take
    // longer than the guard itself, and the last of them would otherwise prompt again.
    // Both times are measured back from now, as unsigned differences, so that neither the tick
    // count's wrap nor a long wait since the last check can make a later request look earlier.
    if (hostState.lastPasswordCheck != 0xFFFFFFFF) {
        const DWORD now = GetTickCount();
        const DWORD sinceCheck = now - hostState.lastPasswordCheck;
        DWORD age = now - static_cast<DWORD>(GetMessageTime());
        if (age > 0x7FFFFFFF) age = 0;  // stamped a hair after our reading of the clock
        if (sinceCheck < age + 200)
            return hostState.closing;  // posted before the check's end + 200
    }

    hostState.checkingPassword = true;
    MSG pending;
    PeekMessageA(&pending, window, WM_TIMER, WM_TIMER, PM_REMOVE | PM_NOYIELD);
    PeekMessageA(&pending, window, WM_TIMER, WM_TIMER, PM_REMOVE | PM_NOYIELD);
    hostState.closing = SendMessageA(window, WM_APP, 0, 0) != 0;
    hostState.checkingPassword = false;
    if (!hostState.closing) HideCursor();
    hostState.lastPasswordCheck = GetTickCount();
    return hostState.closing;
}
