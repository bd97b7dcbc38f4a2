#include "win32/password.h"

#include "win32/host_state.h"

#include <cstring>

typedef DWORD(WINAPI* ChangePasswordFunction)(LPCSTR provider, HWND owner, DWORD reserved1,
                                              DWORD reserved2);

HMODULE LoadSystemLibrary(const char* fileName) {
    char path[MAX_PATH];
    const UINT length = GetSystemDirectoryA(path, MAX_PATH);
    const std::size_t nameLength = std::strlen(fileName);
    if (length == 0 || length + 1 + nameLength >= MAX_PATH) return nullptr;
    path[length] = '\\';
    std::memcpy(path + length + 1, fileName, nameLength + 1);
    // The altered search path makes the component's own imports resolve beside it as well.
    return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void SetSaverRunningFlag(bool flag) {
    if (!hostState.onWin9x) return;
    BOOL previous;  // the system reports the old state here; we have no use for it
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, flag, &previous, 0);
}

void LoadPasswordVerifier() {
    if (!hostState.onWin9x) return;
    if (hostState.passwordLibrary) UnloadPasswordVerifier();

    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return;
    // The type is not examined: any value whose first four bytes are not all zero asks for a
    // password, and a longer one makes the query fail, which asks for none.
    DWORD wanted = 0;
    DWORD size = sizeof wanted;
    if (RegQueryValueExA(key, "ScreenSaveUsePassword", nullptr, nullptr,
                         reinterpret_cast<BYTE*>(&wanted), &size) == ERROR_SUCCESS &&
        wanted != 0) {
        hostState.passwordLibrary = LoadSystemLibrary("PASSWORD.CPL");
        if (hostState.passwordLibrary) {
            hostState.verifyPassword =
                reinterpret_cast<VerifyPasswordFunction>(reinterpret_cast<void*>(
                    GetProcAddress(hostState.passwordLibrary, "VerifyScreenSavePwd")));
            if (hostState.verifyPassword)
                SetSaverRunningFlag(true);
            else
                UnloadPasswordVerifier();
        }
    }
    RegCloseKey(key);
}

void UnloadPasswordVerifier() {
    if (!hostState.onWin9x || !hostState.passwordLibrary) return;
    FreeLibrary(hostState.passwordLibrary);
    hostState.passwordLibrary = nullptr;
    if (hostState.verifyPassword) {
        hostState.verifyPassword = nullptr;
        SetSaverRunningFlag(false);
    }
}

void ChangePassword(HWND owner) {
    HMODULE router = LoadSystemLibrary("MPR.DLL");
    if (!router) return;
    ChangePasswordFunction change = reinterpret_cast<ChangePasswordFunction>(
        reinterpret_cast<void*>(GetProcAddress(router, "PwdChangePasswordA")));
    if (change) change("SCRSAVE", owner, 0, 0);
    FreeLibrary(router);
}
