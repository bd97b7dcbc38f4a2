// Test-side helpers for driving a real program as a separate process under Wine, as the display
// settings would: start it, find its windows, wait for its end and read the full exit code.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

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

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { Kill(); }

    // Starts `commandLine` (program path first, quoted when it has spaces).
    bool Start(const std::string& commandLine, const char* directory = nullptr) {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        std::vector<char> text(commandLine.begin(), commandLine.end());
        text.push_back('\0');
        return CreateProcessA(nullptr, text.data(), nullptr, nullptr, FALSE, 0, nullptr, directory,
                              &startup, &info_) != 0;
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
    PROCESS_INFORMATION info_ = {};
};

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
            [](HWND window, LPARAM data) -> BOOL {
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
