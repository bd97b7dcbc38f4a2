// The guard in whole processes: on the Windows 9x family a handled exception also clears the
// system's saver-running flag; under a debugger the system's filter answers "keep searching", and
// the exception must then go on past the guard.
#include <gtest/gtest.h>

#include "win9x.h"

namespace {

const DWORD kOurCode = 0xE0564701;
const DWORD kNotWin9x = 64, kStillRunning = 32;  // guard_probe's report bits

std::string ProbeCommand(const char* path, const char* scenario) {
    return "\"" + testsupport::WindowsPath(path) + "\" " + scenario;
}

TEST(GuardProcess, HandledExceptionClearsTheRunningFlagOnWin9xOnly) {
    ASSERT_TRUE(testsupport::PretendWin98For("guard_probe98.exe"));
    // The fault comes in the switch scan or in the middle of a preview's loop; either way only
    // the guard's handling can clear the flag the probe set beforehand.
    struct Case {
        const char* name;
        const char* path;
        const char* scenario;
        DWORD expected;
    } cases[] = {
        {"Windows 9x family, switch scan", VORTIGRID_GUARD_PROBE98, "flag", 0},
        {"Windows 9x family, saver's loop", VORTIGRID_GUARD_PROBE98, "loop", 0},
        // Elsewhere the flag is none of the program's business: what the probe set stays set.
        {"other platforms, switch scan", VORTIGRID_GUARD_PROBE, "flag", kNotWin9x | kStillRunning},
        {"other platforms, saver's loop", VORTIGRID_GUARD_PROBE, "loop", kNotWin9x | kStillRunning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ChildProcess probe;
        ASSERT_TRUE(probe.Start(ProbeCommand(c.path, c.scenario)));
        DWORD code = 0;
        ASSERT_TRUE(probe.WaitExit(20000, &code));
        EXPECT_EQ(code, c.expected);
    }
}

struct DebuggedRun {
    bool started = false;
    bool firstChance = false;  // the debugger saw our exception before any handler
    bool lastChance = false;   // ... and again after no handler took it
    DWORD exitCode = 0;
};

// Runs `commandLine` as a debugged process, passing every exception on to the program.
DebuggedRun RunUnderDebugger(const std::string& commandLine) {
    DebuggedRun run;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    std::string text = commandLine;
    if (!CreateProcessA(nullptr, &text[0], nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS,
                        nullptr, nullptr, &startup, &info))
        return run;
    run.started = true;
    for (;;) {
        DEBUG_EVENT event;
        if (!WaitForDebugEvent(&event, 20000)) {
            TerminateProcess(info.hProcess, 1);
            run.started = false;
            break;
        }
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case EXCEPTION_DEBUG_EVENT: {
            const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
            if (record.ExceptionCode == kOurCode) {
                (event.u.Exception.dwFirstChance ? run.firstChance : run.lastChance) = true;
                status = DBG_EXCEPTION_NOT_HANDLED;
            } else if (record.ExceptionCode != EXCEPTION_BREAKPOINT) {
                status = DBG_EXCEPTION_NOT_HANDLED;
            }
            break;
        }
        case CREATE_PROCESS_DEBUG_EVENT:
            if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            run.exitCode = event.u.ExitProcess.dwExitCode;
            break;
        default:
            break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
        if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) break;
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return run;
}

TEST(GuardProcess, KeepSearchingPassesTheExceptionOutward) {
    // With a debugger present the system's filter says "keep searching" without asking ours.
    const DebuggedRun outer = RunUnderDebugger(ProbeCommand(VORTIGRID_GUARD_PROBE, "search"));
    ASSERT_TRUE(outer.started);
    EXPECT_TRUE(outer.firstChance);
    EXPECT_FALSE(outer.lastChance) << "the frame outside the guard should have taken it";
    EXPECT_EQ(outer.exitCode, 0u) << "guard_probe report bits";

    // Nothing outside: it reaches the debugger a second time and ends the process.
    const DebuggedRun bare = RunUnderDebugger(ProbeCommand(VORTIGRID_GUARD_PROBE, "unhandled"));
    ASSERT_TRUE(bare.started);
    EXPECT_TRUE(bare.firstChance);
    EXPECT_TRUE(bare.lastChance);
    EXPECT_EQ(bare.exitCode, kOurCode);
}

}  // namespace
