// Exits with the platform id it sees, after calling the MPR.DLL in the system directory.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

int main() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    HMODULE mpr = LoadLibraryA((std::string(system) + "\\MPR.DLL").c_str());
    typedef DWORD(WINAPI * Change)(LPCSTR, HWND, DWORD, DWORD);
    Change change = mpr ? reinterpret_cast<Change>(
                              reinterpret_cast<void*>(GetProcAddress(mpr, "PwdChangePasswordA")))
                        : nullptr;
    if (change) change("SCRSAVE", nullptr, 0, 0);
    return static_cast<int>(version.dwPlatformId);
}
