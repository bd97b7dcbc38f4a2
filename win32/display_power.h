// The display's own power state. Since Vista, Windows turns the display off by its power plan
// without the system command the saver watches for; a full-screen saver registers for the
// display-state notifications instead, where the platform has them (looked up at run time, so
// that the Windows 9x family and NT 4 still load the program), and ends when the display goes off.
#pragma once

#include "win32/platform.h"

// The platform's names, for headers that describe only older systems.
#ifndef PBT_POWERSETTINGCHANGE
#define PBT_POWERSETTINGCHANGE 0x8013
typedef struct {
    GUID PowerSetting;
    DWORD DataLength;
    UCHAR Data[1];
} POWERBROADCAST_SETTING;
#endif
#ifndef DEVICE_NOTIFY_WINDOW_HANDLE
#define DEVICE_NOTIFY_WINDOW_HANDLE 0x00000000
#endif

typedef HANDLE(WINAPI* RegisterPowerSettingFunction)(HANDLE recipient, const GUID* setting,
                                                     DWORD flags);
typedef BOOL(WINAPI* UnregisterPowerSettingFunction)(HANDLE notification);

// GUID_CONSOLE_DISPLAY_STATE (Windows 8 and later): 0 off, 1 on, 2 dimmed.
extern const GUID kConsoleDisplayState;
// GUID_MONITOR_POWER_ON (Vista and 7): 0 off, 1 on.
extern const GUID kMonitorPowerOn;

// Registers `window` for both notifications, if the platform offers them.
void RegisterDisplayNotifications(HWND window);
// Releases what RegisterDisplayNotifications registered.
void UnregisterDisplayNotifications();
// Whether a PBT_POWERSETTINGCHANGE carrying `setting` says that the display is on or dimmed,
// which is no reason to end. Registering brings one such at once, with the current state.
bool DisplayStaysOn(LPARAM setting);
