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
    const LONG status =
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

// The user's "ScreenSaveUsePassword" (whether closing asks for the password on the 9x family),
// kept as it was found and put back at the end.
class UsePasswordValue {
public:
    static constexpr const char* kKey = "Control Panel\\Desktop";
    static constexpr const char* kName = "ScreenSaveUsePassword";

    UsePasswordValue() {
        RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                        nullptr, &key_, nullptr);
        DWORD size = sizeof saved_;
        existed_ =
            RegQueryValueExA(key_, kName, nullptr, &savedType_, saved_, &size) == ERROR_SUCCESS;
        savedSize_ = size;
    }
    ~UsePasswordValue() {
        if (existed_)
            RegSetValueExA(key_, kName, 0, savedType_, saved_, savedSize_);
        else
            RegDeleteValueA(key_, kName);
        RegCloseKey(key_);
    }
    UsePasswordValue(const UsePasswordValue&) = delete;
    UsePasswordValue& operator=(const UsePasswordValue&) = delete;

    bool Set(DWORD type, const void* data, DWORD size) {
        return RegSetValueExA(key_, kName, 0, type, static_cast<const BYTE*>(data), size) ==
               ERROR_SUCCESS;
    }
    bool SetDword(DWORD value) { return Set(REG_DWORD, &value, sizeof value); }
    bool SetWanted() { return SetDword(1); }
    void Delete() { RegDeleteValueA(key_, kName); }
    HKEY key() const { return key_; }

private:
    HKEY key_ = nullptr;
    bool existed_ = false;
    DWORD savedType_ = 0, savedSize_ = 0;
    BYTE saved_[256] = {};
};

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
    const std::string path = std::string(directory) + "vortigrid-" + name + "-" +
                             std::to_string(GetCurrentProcessId()) + ".log";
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
