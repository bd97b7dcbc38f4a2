// Helpers for the reliability drivers: a private copy of the saver under a name of its own (so
// that its processes can be told apart from every other test's, in Windows' process list and in
// the host's), starting it with extra environment and its diagnostics in a file, real input, and
// the figures of a running process as Wine really keeps them.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "real_input.h"
#include "win_process.h"

namespace reliability {

using testsupport::ClickLeft;
using testsupport::PressKey;

using testsupport::TempFolder;

// The build tree's saver, copied under a file name that no other test uses.
struct SaverCopy {
    TempFolder folder;
    std::string exeName;
    std::string path;

    explicit SaverCopy(const std::string& tag) : folder(tag) {
        exeName = folder.path().substr(folder.path().find_last_of('\\') + 1) + ".scr";
        path = folder.File(exeName);
        CopyFileA(testsupport::SaverPath().c_str(), path.c_str(), FALSE);
    }
    bool Exists() const { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
    std::string Command(const std::string& switches) const {
        return "\"" + path + "\"" + (switches.empty() ? "" : " " + switches);
    }
};

// A started process; the reliability drivers wait on it with WaitExitDispatching.
using Process = testsupport::ChildProcess;

// Dispatches this thread's messages for a while: testsupport::Pump.
using testsupport::Pump;

// ---- Real input, as a user gives it (PressKey and ClickLeft: real_input.h) ---------------------

inline void MoveCursorBy(int dx, int dy) {
    POINT p;
    GetCursorPos(&p);
    SetCursorPos(p.x + dx, p.y + dy);
}

// ---- What Windows' side knows of a process ----------------------------------------------------

// Processes in Windows' list (Toolhelp) whose executable is named `exeName`.
inline int ProcessesNamed(const std::string& exeName) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (lstrcmpiA(entry.szExeFile, exeName.c_str()) == 0) ++count;
    CloseHandle(snapshot);
    return count;
}

inline int ThreadsOf(DWORD processId) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == processId) ++count;
    CloseHandle(snapshot);
    return count;
}

// Full paths of the modules of `processId` whose file name is `fileName` (as the loader sees it).
inline std::vector<std::string> ModulesNamed(DWORD processId, const std::string& fileName) {
    std::vector<std::string> paths;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
    if (snapshot == INVALID_HANDLE_VALUE) return paths;
    MODULEENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry))
        if (lstrcmpiA(entry.szModule, fileName.c_str()) == 0) paths.push_back(entry.szExePath);
    CloseHandle(snapshot);
    return paths;
}

// Windows of `processId`, top-level ones and all their descendants, shown or hidden.
inline int WindowsOf(DWORD processId) {
    struct Count {
        DWORD processId;
        int windows;
    } count = {processId, 0};
    EnumWindows(
        [](HWND window, LPARAM data) WINAPI -> BOOL {
            Count* c = reinterpret_cast<Count*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != c->processId) return TRUE;
            ++c->windows;
            EnumChildWindows(
                window,
                [](HWND, LPARAM d) WINAPI -> BOOL { return ++*reinterpret_cast<int*>(d), TRUE; },
                reinterpret_cast<LPARAM>(&c->windows));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count.windows;
}

// Open handles of `processId`, from the system's handle table. GetProcessHandleCount answers 0
// under Wine; this list is the Wine server's own.
inline int HandlesOf(DWORD processId) {
    struct Entry {  // the layout Wine fills for information class 16
        ULONG ownerPid;
        BYTE objectType;
        BYTE flags;
        USHORT handle;
        PVOID object;
        ULONG access;
    };
    typedef LONG(WINAPI * Query)(ULONG, PVOID, ULONG, PULONG);
    static Query query = reinterpret_cast<Query>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return -1;
    std::vector<char> buffer(1 << 20);
    ULONG needed = 0;
    LONG status;
    while ((status = query(16, buffer.data(), static_cast<ULONG>(buffer.size()), &needed)) ==
           static_cast<LONG>(0xC0000004))  // STATUS_INFO_LENGTH_MISMATCH
        buffer.resize(buffer.size() * 2);
    if (status != 0) return -1;
    ULONG entries;
    std::memcpy(&entries, buffer.data(), sizeof entries);
    const Entry* entry = reinterpret_cast<const Entry*>(buffer.data() + sizeof(ULONG_PTR));
    int count = 0;
    for (ULONG i = 0; i < entries; ++i)
        if (entry[i].ownerPid == processId) ++count;
    return count;
}

// ---- What the host knows of the Wine process ----------------------------------------------------
// Wine's process runs as a process of the host, visible through the Z: drive's /proc. Its command
// line is the Windows one, so the copy's unique name finds it.

inline std::string ReadWholeFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    std::string text;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
    CloseHandle(file);
    return text;
}

// Host process ids whose command line contains `name`.
inline std::vector<int> HostProcessesNamed(const std::string& name) {
    std::vector<int> found;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA("Z:\\proc\\*", &entry);
    if (find == INVALID_HANDLE_VALUE) return found;
    do {
        const char* n = entry.cFileName;
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !*n ||
            std::strspn(n, "0123456789") != std::strlen(n))
            continue;
        std::string line = ReadWholeFile(std::string("Z:\\proc\\") + n + "\\cmdline");
        std::replace(line.begin(), line.end(), '\0', ' ');
        if (line.find(name) != std::string::npos) found.push_back(std::atoi(n));
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return found;
}

struct HostFigures {
    long long residentKb = -1;   // VmRSS
    long long anonymousKb = -1;  // RssAnon: the process's own resident memory
    long long dataKb = -1;       // VmData
    int threads = -1;
    int descriptors = -1;  // open file descriptors
};

inline long long StatusField(const std::string& status, const char* field) {
    const std::size_t at = status.find(std::string("\n") + field + ":");
    if (at == std::string::npos) return -1;
    return std::atoll(status.c_str() + at + std::strlen(field) + 2);
}

inline HostFigures HostFiguresOf(int hostPid) {
    HostFigures figures;
    const std::string base = "Z:\\proc\\" + std::to_string(hostPid);
    const std::string status = "\n" + ReadWholeFile(base + "\\status");
    figures.residentKb = StatusField(status, "VmRSS");
    figures.anonymousKb = StatusField(status, "RssAnon");
    figures.dataKb = StatusField(status, "VmData");
    figures.threads = static_cast<int>(StatusField(status, "Threads"));
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((base + "\\fd\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        figures.descriptors = 0;
        do {
            if (entry.cFileName[0] != '.') ++figures.descriptors;
        } while (FindNextFileA(find, &entry));
        FindClose(find);
    }
    return figures;
}

}  // namespace reliability
