/*
 * Subscribes a window to the display's power settings and interprets the messages that result. The
 * notification handles and the function that releases them live in hostState between registering
 * and unregistering, so the release needs no second lookup.
 */
#include "win32/display_power.h"

#include "win32/host_state.h"

#include <cstring>

const GUID kConsoleDisplayState = {
    0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
const GUID kMonitorPowerOn = {
    0x02731015, 0x4510, 0x4526, {0x99, 0xe6, 0xe5, 0xa1, 0x7e, 0xbd, 0x1a, 0xea}};

void RegisterDisplayNotifications(HWND window) {
    HMODULE user32 = GetModuleHandleA("USER32.DLL");  // the program imports it: always loaded
    if (!user32) return;
    auto registerSetting = reinterpret_cast<RegisterPowerSettingFunction>(
        reinterpret_cast<void*>(GetProcAddress(user32, "RegisterPowerSettingNotification")));
    auto unregisterSetting = reinterpret_cast<UnregisterPowerSettingFunction>(
        reinterpret_cast<void*>(GetProcAddress(user32, "UnregisterPowerSettingNotification")));
    // Only what can also be released is registered.
    if (!registerSetting || !unregisterSetting) return;
    // UnregisterDisplayNotifications takes a null pointer here to mean that nothing was
    // registered, so it is set only once both functions are found.
    hostState.unregisterPowerSetting = unregisterSetting;
    hostState.displayStateNotification =
        registerSetting(window, &kConsoleDisplayState, DEVICE_NOTIFY_WINDOW_HANDLE);
    hostState.monitorPowerNotification =
        registerSetting(window, &kMonitorPowerOn, DEVICE_NOTIFY_WINDOW_HANDLE);
}

void UnregisterDisplayNotifications() {
    if (!hostState.unregisterPowerSetting) return;
    HANDLE* notifications[] = {&hostState.displayStateNotification,
                               &hostState.monitorPowerNotification};
    // Either registration may have failed and left a null handle, which is skipped. Clearing each
    // handle keeps a repeated call from releasing it twice.
    for (HANDLE* notification : notifications) {
        if (*notification) hostState.unregisterPowerSetting(*notification);
        *notification = nullptr;
    }
}

bool DisplayStaysOn(LPARAM setting) {
    const auto* change = reinterpret_cast<const POWERBROADCAST_SETTING*>(setting);
    // Data is declared as a single byte, so the length must cover a whole DWORD before four bytes
    // are copied. False here makes the frame procedure's caller request a close.
    if (!change || change->DataLength < sizeof(DWORD)) return false;
    DWORD value;
    std::memcpy(&value, change->Data, sizeof value);
    if (IsEqualGUID(change->PowerSetting, kConsoleDisplayState)) return value == 1 || value == 2;
    if (IsEqualGUID(change->PowerSetting, kMonitorPowerOn)) return value == 1;
    return false;
}
