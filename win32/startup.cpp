/*
 * Turns the command line into one mode and that mode's result into the exit code. HostEntry strips
 * the program name and calls HostMain, which fills hostState and then runs RunMode under
 * GuardedCall. The instance and the onWin9x flag must be set before that, since the modes read
 * them.
 */
#include "win32/startup.h"

#include "win32/demonstration.h"
#include "win32/command_line.h"
#include "win32/guard.h"
#include "win32/host_state.h"
#include "win32/password.h"
#include "win32/saver_window.h"

#include <commctrl.h>

HWND WindowFromDecimal(std::uint32_t value) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
}

namespace {

HWND WindowOrForeground(std::uint32_t value) {
    HWND window = WindowFromDecimal(value);
    // A handle that is 0 or names no window falls back to the foreground window, whereas the
    // preview refuses such a handle with -1.
    return window && IsWindow(window) ? window : GetForegroundWindow();
}

int RunMode(const char* commandTail) {
    const SwitchChoice choice = ScanSwitch(commandTail);
    switch (choice.action) {
    case SwitchAction::Demonstration:
        return RunConfiguration(nullptr);
    case SwitchAction::FullScreen:
        return RunSaver(nullptr);
    case SwitchAction::Preview: {
        HWND parent = WindowFromDecimal(choice.handle);
        if (!parent || !IsWindow(parent)) return -1;
        return RunSaver(parent);
    }
    case SwitchAction::Configuration:
        return RunConfiguration(WindowOrForeground(choice.handle));
    case SwitchAction::ChangePassword:
        if (!hostState.onWin9x) return -1;
        // ChangePassword reports nothing back, so the 0 below only means that it was tried.
        ChangePassword(WindowOrForeground(choice.handle));
        return 0;
    case SwitchAction::Unknown:
    default:
        return -1;
    }
}

// Carries the argument in and the result out through the single pointer GuardedCall passes on. The
// result counts only when GuardedCall returns 0.
struct GuardedRun {
    const char* commandTail;
    int result;
};

void RunGuardedMode(void* context) {
    GuardedRun* run = static_cast<GuardedRun*>(context);
    run->result = RunMode(run->commandTail);
}

}  // namespace

void HostEntry() {
    const char* tail = SkipProgramName(GetCommandLineA());
    // A result of -1 leaves the process as exit code 4294967295.
    ExitProcess(static_cast<UINT>(HostMain(GetModuleHandleA(nullptr), tail)));
}

int HostMain(HINSTANCE instance, const char* commandTail) {
    INITCOMMONCONTROLSEX controls = {sizeof(INITCOMMONCONTROLSEX), ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    hostState.instance = instance;

    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    // A failed version query counts as not Windows 9x, which turns the password functions that
    // test this flag into no-ops.
    hostState.onWin9x =
        GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;

    GuardedRun run = {commandTail, 0};
    if (GuardedCall(RunGuardedMode, &run) != 0) {
        // Do not leave the system believing a protected saver still runs.
        SetSaverRunningFlag(false);
        return -1;
    }
    return run.result;
}

int RunConfiguration(HWND parent) {
    const int result = PrepareConfiguration(hostState.instance);
    if (result == 0) return 0;  // the demonstration ran; there is no dialog to show
    // The result is the value the dialog is ended with, or -1 if it cannot be created.
    return static_cast<int>(
        DialogBoxParamA(hostState.instance, MAKEINTRESOURCEA(2003), parent, ConfigDialogProc, 0));
}
