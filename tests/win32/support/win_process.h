// Test-side helpers for driving a real program as a separate process under Wine, as the display
// settings would: start it, find its windows, wait for its end and read the full exit code.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

// A Unix path as Windows sees it through Wine's Z: drive.
inline std::string WindowsPath(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// The real screen saver of this build tree.
inline std::string SaverPath() { return WindowsPath(VORTIGRID_SCR_PATH); }

// A fresh folder under the temporary directory, removed with everything in it at the end.
class TempFolder {
public:
    explicit TempFolder(const std::string& tag) {
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        path_ = std::string(base) + "vg-" + tag + "-" + std::to_string(GetCurrentProcessId()) +
                "-" + std::to_string(static_cast<unsigned long long>(now.QuadPart & 0xFFFFFF));
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() { Remove(path_); }

    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "\\" + name; }
    // Copies `source` in as `name`; returns the copy's path, or "" on failure.
    std::string CopyIn(const std::string& source, const std::string& name) const {
        const std::string target = File(name);
        return CopyFileA(source.c_str(), target.c_str(), FALSE) ? target : "";
    }

private:
    static void Remove(const std::string& folder) {
        WIN32_FIND_DATAA entry;
        HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = entry.cFileName;
                if (name == "." || name == "..") continue;
                const std::string full = folder + "\\" + name;
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    Remove(full);
                else
                    DeleteFileA(full.c_str());
            } while (FindNextFileA(find, &entry));
            FindClose(find);
        }
        RemoveDirectoryA(folder.c_str());
    }
    std::string path_;
};

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { Kill(); }

    // Starts `commandLine` (program path first, quoted when it has spaces). `environment`:
    // NAME=VALUE entries that replace or add to this process's own.
    bool Start(const std::string& commandLine, const char* directory = nullptr,
               const std::vector<std::string>& environment = {}) {
        std::vector<char> block = EnvironmentWith(environment);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        std::vector<char> text(commandLine.begin(), commandLine.end());
        text.push_back('\0');
        return CreateProcessA(nullptr, text.data(), nullptr, nullptr, FALSE, 0,
                              environment.empty() ? nullptr : block.data(), directory, &startup,
                              &info_) != 0;
    }

    DWORD id() const { return info_.dwProcessId; }
    HANDLE handle() const { return info_.hProcess; }

    // Waits for the end; returns true and the full exit code, or false on time-out.
    bool WaitExit(DWORD milliseconds, DWORD* exitCode) {
        if (!info_.hProcess || WaitForSingleObject(info_.hProcess, milliseconds) != WAIT_OBJECT_0)
            return false;
        GetExitCodeProcess(info_.hProcess, exitCode);
        return true;
    }

    // The same, dispatching this thread's messages meanwhile (for a preview parent living here).
    bool WaitExitDispatching(DWORD milliseconds, DWORD* exitCode) {
        if (!info_.hProcess) return false;
        const DWORD start = GetTickCount();
        for (;;) {
            const DWORD elapsed = GetTickCount() - start;
            if (elapsed >= milliseconds) return false;
            const DWORD woke = MsgWaitForMultipleObjects(1, &info_.hProcess, FALSE,
                                                         milliseconds - elapsed, QS_ALLINPUT);
            if (woke == WAIT_OBJECT_0) break;
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        }
        GetExitCodeProcess(info_.hProcess, exitCode);
        return true;
    }

    bool Running() const {
        return info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
    }

    void Kill() {
        if (!info_.hProcess) return;
        if (Running()) {
            TerminateProcess(info_.hProcess, 9);
            WaitForSingleObject(info_.hProcess, 5000);
        }
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
        info_ = {};
    }

private:
    static std::vector<char> EnvironmentWith(const std::vector<std::string>& changes) {
        std::vector<std::string> entries;
        char* own = GetEnvironmentStringsA();
        for (const char* p = own; *p; p += std::strlen(p) + 1) entries.emplace_back(p);
        FreeEnvironmentStringsA(own);
        for (const std::string& change : changes) {
            const std::string name = change.substr(0, change.find('=') + 1);
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [&](const std::string& e) {
                                             return lstrcmpiA(e.substr(0, name.size()).c_str(),
                                                              name.c_str()) == 0;
                                         }),
                          entries.end());
            entries.push_back(change);
        }
        std::vector<char> block;
        for (const std::string& e : entries)
            block.insert(block.end(), e.c_str(), e.c_str() + e.size() + 1);
        block.push_back('\0');
        return block;
    }
    PROCESS_INFORMATION info_ = {};
};

// Polls `done` every 20 ms until it holds or `milliseconds` have passed; returns whether it held.
template <typename Done>
bool WaitUntil(Done done, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= milliseconds) return false;
        Sleep(20);
    }
    return true;
}

// Dispatches this thread's messages for `milliseconds`: a driver that owns windows must keep
// answering, because a preview child in another process sends its parent messages as it is made.
inline void Pump(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= milliseconds) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - elapsed, QS_ALLINPUT);
    }
}

// A small bitmap in a memory device context, filled with a stock brush: handed to a window as the
// device context of WM_ERASEBKGND, it shows whether anything painted over it.
class FilledBitmap {
public:
    explicit FilledBitmap(int stockBrush) {
        HDC screen = GetDC(nullptr);
        memory_ = CreateCompatibleDC(screen);
        bitmap_ = CreateCompatibleBitmap(screen, 8, 8);
        ReleaseDC(nullptr, screen);
        previous_ = SelectObject(memory_, bitmap_);
        RECT all = {0, 0, 8, 8};
        FillRect(memory_, &all, static_cast<HBRUSH>(GetStockObject(stockBrush)));
    }
    ~FilledBitmap() {
        SelectObject(memory_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(memory_);
    }
    FilledBitmap(const FilledBitmap&) = delete;
    FilledBitmap& operator=(const FilledBitmap&) = delete;
    WPARAM AsParam() const { return reinterpret_cast<WPARAM>(memory_); }
    COLORREF Centre() const { return GetPixel(memory_, 3, 3); }

private:
    HDC memory_;
    HBITMAP bitmap_;
    HGDIOBJ previous_;
};

// Pumps until `done` holds or `milliseconds` have passed; returns whether it held.
template <typename Done>
bool PumpUntil(Done done, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (done()) return true;
        if (GetTickCount() - start >= milliseconds) return false;
        Pump(20);
    }
}

inline std::string ClassOf(HWND window) {
    char text[256] = "";
    GetClassNameA(window, text, sizeof text);
    return text;
}

inline std::string TitleOf(HWND window) {
    char text[256] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// A message box's text: its static control, which has the id 0xFFFF.
inline std::string MessageBoxText(HWND box) {
    char text[512] = "";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    return text;
}

// A top-level window of thread `thread` with class `className` (and `title`, when given), shown
// or not; nullptr when there is none.
inline HWND FindThreadWindow(DWORD thread, const char* className, const char* title = nullptr) {
    struct Search {
        const char* className;
        const char* title;
        HWND found;
    } search = {className, title, nullptr};
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM data) WINAPI -> BOOL {
            Search* s = reinterpret_cast<Search*>(data);
            if (ClassOf(window) != s->className || (s->title && TitleOf(window) != s->title))
                return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

struct SeenBox {
    bool found = false;
    bool owned = true;
    std::string text;
};

// Waits (until `done` or 20 s) for a message box of `thread` captioned `caption`, notes what it
// shows and presses its OK, as the user would. For a thread blocked in the box, run from another.
inline SeenBox DismissBox(DWORD thread, const char* caption, const std::atomic<bool>& done) {
    SeenBox box;
    const DWORD start = GetTickCount();
    while (!done && GetTickCount() - start < 20000) {
        const HWND found = FindThreadWindow(thread, "#32770", caption);
        if (found && IsWindowVisible(found)) {
            box.found = true;
            box.owned = GetWindow(found, GW_OWNER) != nullptr;
            box.text = MessageBoxText(found);
            PostMessageA(found, WM_COMMAND, IDOK, 0);
            return box;
        }
        Sleep(20);
    }
    return box;
}

// A top-level window of process `processId` with class `className` (and `title`, when given),
// visible or not; waits up to `milliseconds` for it to appear.
inline HWND WaitForWindow(DWORD processId, const char* className, const char* title,
                          DWORD milliseconds) {
    struct Search {
        DWORD processId;
        const char* className;
        const char* title;
        HWND found;
    };
    const DWORD start = GetTickCount();
    for (;;) {
        Search search = {processId, className, title, nullptr};
        EnumWindows(
            [](HWND window, LPARAM data) WINAPI -> BOOL {
                Search* s = reinterpret_cast<Search*>(data);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                if (owner != s->processId) return TRUE;
                char text[256];
                if (s->className && (!GetClassNameA(window, text, sizeof text) ||
                                     lstrcmpA(text, s->className) != 0))
                    return TRUE;
                if (s->title) {
                    GetWindowTextA(window, text, sizeof text);
                    if (lstrcmpA(text, s->title) != 0) return TRUE;
                }
                s->found = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.found || GetTickCount() - start >= milliseconds) return search.found;
        Sleep(20);
    }
}

}  // namespace testsupport
