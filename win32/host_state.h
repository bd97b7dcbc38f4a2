// The host's process-wide state. The default member initialisers are the initial values.
#pragma once

#include "win32/platform.h"

#include <imm.h>

typedef HIMC(WINAPI* AssociateContextFunction)(HWND window, HIMC context);
typedef BOOL(WINAPI* VerifyPasswordFunction)(HWND window);

struct HostState {
    HINSTANCE instance = nullptr;
    bool onWin9x = false;

    HWND mainWindow = nullptr;
    bool isPreview = false;
    UINT autoPlayMessage = 0;  // 0: none registered

    BYTE acLineStatus = AC_LINE_UNKNOWN;

    POINT mousePoint = {0, 0};  // reference cursor position, screen coordinates
    HMODULE imeLibrary = nullptr;
    AssociateContextFunction associateContext = nullptr;
    HIMC savedInputContext = nullptr;

    // The mouse must travel more than this many pixels (horizontal plus vertical) to wake us.
    static constexpr unsigned wakeThreshold = 4;

    bool closing = false;
    bool checkingPassword = false;
    DWORD lastPasswordCheck =
        0xFFFFFFFF;  // tick count at the end of the last check; all ones: never

    // The display-state notifications of a full-screen run, and how to release them; none where
    // the platform has no such notifications.
    HANDLE displayStateNotification = nullptr;
    HANDLE monitorPowerNotification = nullptr;
    BOOL(WINAPI* unregisterPowerSetting)(HANDLE notification) = nullptr;

    HMODULE passwordLibrary = nullptr;
    VerifyPasswordFunction verifyPassword = nullptr;  // present only while a password is in force
};

extern HostState hostState;
