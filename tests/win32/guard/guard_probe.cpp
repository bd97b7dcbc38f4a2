// Runs one guard scenario in a process of its own and reports through its exit code, for the cases
// that need a whole process: the Windows 9x family (decided by the program's name) and a process
// being debugged (where the system's filter answers "keep searching").
//
//   guard_probe flag       HostMain handles a fault; the saver-running flag must end up cleared
//   guard_probe loop       the same with the fault raised while a preview runs its loop
//   guard_probe search     a fault the filter passes on reaches the frame outside the guard
//   guard_probe unhandled  the same with nothing outside the guard: it goes on to the debugger
//
// Exit code 0 means the scenario went as it should; otherwise the bits below say what went wrong.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>

#include "faulting_box.h"
#include "win32/guard.h"
#include "win32/startup.h"
#include "outer_frame.h"

namespace {

const DWORD kOurCode = 0xE0564701;

enum : int {
    kNotHandledOutside = 1,  // search: the outer frame did not take the exception
    kWrongCodeOutside = 2,   // search: it took some other exception
    kGuardReturned = 4,      // search, unhandled: the guard swallowed what it should pass on
    kTopFilterAsked = 8,     // search, unhandled: our top filter ran although a debugger is there
    kNotMinusOne = 16,       // flag, loop: HostMain did not return -1
    kStillRunning = 32,      // flag, loop: the running flag is still set afterwards
    kNotWin9x = 64,          // flag, loop: the process does not see the 9x family
    kFlagNotKept = 128,      // flag, loop: the system did not keep the flag we set beforehand
    kUsage = 256,
    kNoFaultInLoop = 512,  // loop: the fault did not come while the saver window was drawing
};

int topFilterCalls = 0;

LONG WINAPI HandleEverything(EXCEPTION_POINTERS*) {
    ++topFilterCalls;
    return EXCEPTION_EXECUTE_HANDLER;
}

void RaiseOurs(void*) { RaiseException(kOurCode, 0, 0, nullptr); }

bool guardReturned = false;
void GuardedRaise(void*) {
    GuardedCall(RaiseOurs, nullptr);
    guardReturned = true;
}

BOOL SaverRunning() {
    BOOL running = FALSE;
    SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
    return running;
}

int FlagScenario(bool inLoop) {
    int result = 0;
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExA(&version) || version.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS)
        result |= kNotWin9x;
    BOOL previous;
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, TRUE, &previous, 0);
    if (!SaverRunning()) result |= kFlagNotKept;

    SetUnhandledExceptionFilter(HandleEverything);
    int hostResult;
    if (inLoop) {
        guardtest::LoopFault fault;
        fault.code = kOurCode;
        const std::string tail = guardtest::PreviewTail(guardtest::CreateFaultingBox(&fault));
        hostResult = HostMain(GetModuleHandleA(nullptr), tail.c_str());
        if (!fault.faulted || !fault.saverWasRunning) result |= kNoFaultInLoop;
    } else {
        // A command tail that runs into unreadable memory faults inside HostMain's guard.
        char* pages = static_cast<char*>(VirtualAlloc(nullptr, 8192, MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        VirtualProtect(pages + 4096, 4096, PAGE_NOACCESS, &old);
        char* tail = pages + 4096 - 1;
        *tail = '-';
        hostResult = HostMain(GetModuleHandleA(nullptr), tail);
    }
    if (hostResult != -1) result |= kNotMinusOne;
    if (SaverRunning()) result |= kStillRunning;
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, &previous, 0);
    return result;
}

int SearchScenario(bool withOuterFrame) {
    SetUnhandledExceptionFilter(HandleEverything);
    int result = 0;
    if (withOuterFrame) {
        if (OuterCall(GuardedRaise, nullptr) != 2) result |= kNotHandledOutside;
        if (outerFrameSawCode != kOurCode) result |= kWrongCodeOutside;
    } else {
        GuardedRaise(nullptr);  // ends the process here unless the guard swallows the exception
    }
    if (guardReturned) result |= kGuardReturned;
    if (topFilterCalls != 0) result |= kTopFilterAsked;
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return kUsage;
    if (std::strcmp(argv[1], "flag") == 0) return FlagScenario(false);
    if (std::strcmp(argv[1], "loop") == 0) return FlagScenario(true);
    if (std::strcmp(argv[1], "search") == 0) return SearchScenario(true);
    if (std::strcmp(argv[1], "unhandled") == 0) return SearchScenario(false);
    return kUsage;
}
