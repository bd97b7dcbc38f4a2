// Some platform settings (Wine's per-program version and window-manager options) are read when a
// process starts. A suite that needs them sets them for its own program name and runs itself again
// as a child with the same arguments and the same standard handles, so that its output and exit
// code are the child's.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win9x.h"

namespace hosttest {

inline std::string OwnPath() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

inline std::string OwnExeName() {
    const std::string path = OwnPath();
    return path.substr(path.find_last_of("\\/") + 1);
}

inline bool IsChildRun() { return GetEnvironmentVariableA("VORTIGRID_HOST_CHILD", nullptr, 0) > 0; }

// Wine, on an X server without a window manager, waits 2 s for every shown window of a "managed"
// kind to be withdrawn when it is hidden or destroyed. Unmanaged windows behave the same for
// everything tested here and go at once.
inline bool UnmanagedWindowsFor(const std::string& exeName) {
    return testsupport::SetRegistryString(
        HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\" + exeName + "\\X11 Driver", "Managed",
        "N");
}

// The arguments of this process's command line, after the program name, as given.
inline std::string OwnArguments() {
    const char* line = GetCommandLineA();
    if (*line == '"') {
        ++line;
        while (*line && *line != '"') ++line;
        if (*line) ++line;
    } else {
        while (*line && *line != ' ' && *line != '\t') ++line;
    }
    return line;
}

// Runs `program` (this executable, or a copy of it) with this process's arguments in `directory`
// (nullptr: this one's), marked as the child run; returns its exit code, or 2 if it did not start.
inline int RunChild(const std::string& program, const char* directory = nullptr) {
    SetEnvironmentVariableA("VORTIGRID_HOST_CHILD", "1");
    std::string commandLine = "\"" + program + "\"" + OwnArguments();
    std::vector<char> text(commandLine.begin(), commandLine.end());
    text.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        if (handle && handle != INVALID_HANDLE_VALUE)
            SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(nullptr, text.data(), nullptr, nullptr, TRUE, 0, nullptr, directory,
                        &startup, &info))
        return 2;
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 2;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return static_cast<int>(code);
}

// main() of a suite that shows windows: the cases run in a child whose windows Wine does not hand
// to a window manager.
inline int RunTestsWithUnmanagedWindows(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (IsChildRun() || ::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    if (!UnmanagedWindowsFor(OwnExeName())) return 2;
    return RunChild(OwnPath());
}

// `filter` (a gtest filter) with the test suites in `suites` ("A.*:B.*") left out.
inline std::string FilterExcluding(const std::string& filter, const std::string& suites) {
    return filter + (filter.find('-') == std::string::npos ? "-" : ":") + suites;
}

}  // namespace hosttest
