// Test-side helpers for the Windows 9x family under Wine: the per-program version setting, the
// password components' stand-ins in the system directory, and their call log.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "win_process.h"

namespace testsupport {

inline bool SetRegistryString(HKEY root, const std::string& path, const char* name,
                              const std::string& value) {
    HKEY key;
    if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const LONG status = RegSetValueExA(key, name, 0, REG_SZ,
                                       reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

// Makes Wine report the Windows 9x family (Windows 98) to programs named `exeName`, and load the
// MPR.DLL stand-in instead of Wine's own for them. Takes effect for processes started afterwards.
inline bool PretendWin98For(const std::string& exeName) {
    const std::string key = "Software\\Wine\\AppDefaults\\" + exeName;
    return SetRegistryString(HKEY_CURRENT_USER, key, "Version", "win98") &&
           SetRegistryString(HKEY_CURRENT_USER, key + "\\DllOverrides", "mpr", "native");
}

inline std::string SystemDirectory() {
    char path[MAX_PATH];
    GetSystemDirectoryA(path, MAX_PATH);
    return path;
}

// Copies a stand-in (a Unix path from the build tree) into the system directory as `fileName`.
inline bool InstallSystemFile(const std::string& unixSource, const std::string& fileName) {
    return CopyFileA(WindowsPath(unixSource).c_str(), (SystemDirectory() + "\\" + fileName).c_str(),
                     FALSE) != 0;
}

inline bool InstallPasswordStandIn() {
    return InstallSystemFile(VORTIGRID_PASSWORD_STANDIN, "PASSWORD.CPL");
}
inline bool InstallMprStandIn() { return InstallSystemFile(VORTIGRID_MPR_STANDIN, "MPR.DLL"); }

// A fresh, empty call log for the stand-ins, named in VORTIGRID_STANDIN_LOG (which child
// processes inherit). Returns its path.
inline std::string StartStandInLog(const std::string& name) {
    char directory[MAX_PATH];
    GetTempPathA(MAX_PATH, directory);
    const std::string path =
        std::string(directory) + "vortigrid-" + name + "-" + std::to_string(GetCurrentProcessId()) +
        ".log";
    DeleteFileA(path.c_str());
    SetEnvironmentVariableA("VORTIGRID_STANDIN_LOG", path.c_str());
    return path;
}

inline std::vector<std::string> ReadStandInLog(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace testsupport
