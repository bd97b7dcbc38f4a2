// The exception guard with real structured exceptions: a raised one with our own code and a real
// access violation, answered in each of the system filter's ways through a top-level filter of
// our own, which the system's UnhandledExceptionFilter consults.
#include <gtest/gtest.h>

#include "faulting_box.h"
#include "win32/guard.h"
#include "win32/host_state.h"
#include "win32/startup.h"
#include "outer_frame.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace {

const DWORD kOurCode = 0xE0564701;  // customer bit set: not a system code

// What our top-level filter saw, and how it answers.
struct FilterLog {
    LONG answer = EXCEPTION_EXECUTE_HANDLER;
    ULONG_PTR fixCx = 0;  // when non-zero, written into the faulting context's rcx (ecx)
    int calls = 0;
    DWORD code = 0;
    DWORD flags = 0;
    void* address = nullptr;
    DWORD parameterCount = 0;
    ULONG_PTR parameters[2] = {};
    ULONG_PTR contextPc = 0;
    ULONG_PTR contextSp = 0;
    ULONG_PTR contextCx = 0;
};

// The registers the tests look at, by their names on each side.
#if defined(__x86_64__)
#define CONTEXT_PC Rip
#define CONTEXT_SP Rsp
#define CONTEXT_CX Rcx
#else
#define CONTEXT_PC Eip
#define CONTEXT_SP Esp
#define CONTEXT_CX Ecx
#endif
FilterLog filterLog;

LONG WINAPI ScriptedTopFilter(EXCEPTION_POINTERS* pointers) {
    FilterLog& log = filterLog;
    ++log.calls;
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    log.code = record->ExceptionCode;
    log.flags = record->ExceptionFlags;
    log.address = record->ExceptionAddress;
    log.parameterCount = record->NumberParameters;
    for (DWORD i = 0; i < 2 && i < record->NumberParameters; ++i)
        log.parameters[i] = record->ExceptionInformation[i];
    log.contextPc = pointers->ContextRecord->CONTEXT_PC;
    log.contextSp = pointers->ContextRecord->CONTEXT_SP;
    log.contextCx = pointers->ContextRecord->CONTEXT_CX;
    if (log.fixCx) pointers->ContextRecord->CONTEXT_CX = log.fixCx;
    // A second exception that reaches us (e.g. "not continuable") is handled, whatever the script.
    return log.calls == 1 ? log.answer : EXCEPTION_EXECUTE_HANDLER;
}

class GuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        filterLog = FilterLog();
        previous_ = SetUnhandledExceptionFilter(ScriptedTopFilter);
        // A page that faults on any access, so that the faulting address is known exactly.
        page_ = static_cast<char*>(VirtualAlloc(nullptr, 2 * 4096, MEM_COMMIT, PAGE_READWRITE));
        ASSERT_NE(page_, nullptr);
        DWORD old;
        ASSERT_TRUE(VirtualProtect(page_ + 4096, 4096, PAGE_NOACCESS, &old));
    }
    void TearDown() override {
        SetUnhandledExceptionFilter(previous_);
        VirtualFree(page_, 0, MEM_RELEASE);
    }
    char* readable() const { return page_; }
    char* unreadable() const { return page_ + 4096; }

    LPTOP_LEVEL_EXCEPTION_FILTER previous_ = nullptr;
    char* page_ = nullptr;
};

// What a guarded body did: how far it got, and what it read.
struct Body {
    const std::intptr_t* address = nullptr;  // read through rcx, so a filter can repair the fault
    DWORD raiseFlags = 0;
    bool raise = false;
    bool finished = false;
    std::intptr_t value = 0;
};

__attribute__((noinline)) std::intptr_t ReadThroughCx(const std::intptr_t* address) {
    std::intptr_t value;
#if defined(__x86_64__)
    asm volatile("movq (%%rcx), %%rax" : "=a"(value) : "c"(address) : "memory");
#else
    asm volatile("movl (%%ecx), %%eax" : "=a"(value) : "c"(address) : "memory");
#endif
    return value;
}

void RunBody(void* context) {
    Body* body = static_cast<Body*>(context);
    if (body->raise) {
        const ULONG_PTR arguments[2] = {0x1234, 0x5678};
        RaiseException(kOurCode, body->raiseFlags, 2, arguments);
    } else {
        body->value = ReadThroughCx(body->address);
    }
    body->finished = true;
}

// Clobbers every callee-saved register it can name (so its own prologue saves them and the unwind
// must restore them), then faults.
__attribute__((noinline)) void ClobberAndFault(void* context) {
    const std::intptr_t* address = static_cast<Body*>(context)->address;
#if defined(__x86_64__)
    asm volatile(
        "movq $-1, %%rbx\n\tmovq $-1, %%rsi\n\tmovq $-1, %%rdi\n\t"
        "movq $-1, %%r12\n\tmovq $-1, %%r13\n\tmovq $-1, %%r14\n\tmovq $-1, %%r15\n\t"
        "movq (%0), %%rax"
        :
        : "c"(address)
        : "rax", "rbx", "rsi", "rdi", "r12", "r13", "r14", "r15", "memory");
#else
    // ebp too: the guard must bring back the frame pointer of its caller.
    asm volatile(
        "movl $-1, %%ebx\n\tmovl $-1, %%esi\n\tmovl $-1, %%edi\n\t"
        "pushl %%ebp\n\tmovl $-1, %%ebp\n\t"
        "movl (%0), %%eax\n\t"
        "popl %%ebp"
        :
        : "c"(address)
        : "eax", "ebx", "esi", "edi", "memory");
#endif
}

TEST_F(GuardTest, ExecuteHandlerUnwindsBackAndReturnsOne) {
    struct Case {
        const char* name;
        bool raise;
        DWORD expectedCode;
    } cases[] = {
        {"raised, our own code", true, kOurCode},
        {"access violation", false, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        filterLog = FilterLog();
        filterLog.answer = EXCEPTION_EXECUTE_HANDLER;
        Body body;
        body.raise = c.raise;
        body.address = reinterpret_cast<const std::intptr_t*>(unreadable() + 8);
        const int marker = 0;
        EXPECT_EQ(GuardedCall(RunBody, &body), 1);
        EXPECT_FALSE(body.finished) << "the body went on after the exception";
        ASSERT_EQ(filterLog.calls, 1);
        EXPECT_EQ(filterLog.code, c.expectedCode);
        // The filter gets the faulting context: where it happened, on this thread's stack below
        // the guard.
        EXPECT_EQ(filterLog.contextPc, reinterpret_cast<ULONG_PTR>(filterLog.address));
        EXPECT_LT(filterLog.contextSp, reinterpret_cast<ULONG_PTR>(&marker));
        ULONG_PTR low = 0, high = 0;
        GetCurrentThreadStackLimits(&low, &high);
        EXPECT_GE(filterLog.contextSp, low);
        if (c.raise) {
            EXPECT_EQ(filterLog.parameterCount, 2u);
            EXPECT_EQ(filterLog.parameters[0], 0x1234u);
            EXPECT_EQ(filterLog.parameters[1], 0x5678u);
        } else {
            EXPECT_EQ(filterLog.parameters[0], 0u) << "a read";
            EXPECT_EQ(filterLog.parameters[1], reinterpret_cast<ULONG_PTR>(body.address));
            EXPECT_EQ(filterLog.contextCx, reinterpret_cast<ULONG_PTR>(body.address));
        }
    }
}

TEST_F(GuardTest, HandledFaultLeavesTheCallersRegistersIntact) {
    filterLog.answer = EXCEPTION_EXECUTE_HANDLER;
    Body body;
    body.address = reinterpret_cast<const std::intptr_t*>(unreadable());
    // Values the compiler keeps in callee-saved registers across the call.
    volatile std::uintptr_t seed = static_cast<std::uintptr_t>(0x9E3779B97F4A7C15ull);
    std::uintptr_t a = seed, b = a * 3, c = b ^ 0x55, d = c + 7, e = d * 11, f = e ^ a, g = f + b;
    const std::uintptr_t before = a + 2 * b + 3 * c + 5 * d + 7 * e + 11 * f + 13 * g;
    EXPECT_EQ(GuardedCall(ClobberAndFault, &body), 1);
    EXPECT_EQ(a + 2 * b + 3 * c + 5 * d + 7 * e + 11 * f + 13 * g, before);
    EXPECT_EQ(a, static_cast<std::uintptr_t>(seed));
}

TEST_F(GuardTest, ContinueExecutionResumesAtTheFault) {
    // A continuable raise resumes after RaiseException; a fault the filter repairs (rcx now points
    // at readable memory) re-runs the faulting read, which then succeeds.
    static const std::intptr_t kGood = static_cast<std::intptr_t>(0x0123456789ABCDEFull);
    struct Case {
        const char* name;
        bool raise;
        ULONG_PTR fixCx;
    } cases[] = {
        {"continuable raise", true, 0},
        {"repaired access violation", false, reinterpret_cast<ULONG_PTR>(&kGood)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        filterLog = FilterLog();
        filterLog.answer = EXCEPTION_CONTINUE_EXECUTION;
        filterLog.fixCx = c.fixCx;
        Body body;
        body.raise = c.raise;
        body.address = reinterpret_cast<const std::intptr_t*>(unreadable() + 16);
        EXPECT_EQ(GuardedCall(RunBody, &body), 0);
        EXPECT_TRUE(body.finished);
        EXPECT_EQ(filterLog.calls, 1);
        if (!c.raise) {
            EXPECT_EQ(body.value, kGood);
        }
    }
}

TEST_F(GuardTest, ContinuingANoncontinuableExceptionRaisesAnother) {
    // The platform refuses to resume a non-continuable exception and raises its own in its place;
    // the guard offers that one to the filter too.
    filterLog.answer = EXCEPTION_CONTINUE_EXECUTION;
    Body body;
    body.raise = true;
    body.raiseFlags = EXCEPTION_NONCONTINUABLE;
    EXPECT_EQ(GuardedCall(RunBody, &body), 1);
    EXPECT_FALSE(body.finished);
    EXPECT_EQ(filterLog.calls, 2);
    EXPECT_EQ(filterLog.code, static_cast<DWORD>(STATUS_NONCONTINUABLE_EXCEPTION));
}

struct Nested {
    Body inner;
    int innerResult = -5;
    bool outerFinished = false;
};

void RunNested(void* context) {
    Nested* nested = static_cast<Nested*>(context);
    nested->innerResult = GuardedCall(RunBody, &nested->inner);
    nested->outerFinished = true;
}

TEST_F(GuardTest, InnerGuardHandlesItsOwnExceptionOnly) {
    filterLog.answer = EXCEPTION_EXECUTE_HANDLER;
    Nested nested;
    nested.inner.address = reinterpret_cast<const std::intptr_t*>(unreadable());
    EXPECT_EQ(GuardedCall(RunNested, &nested), 0);
    EXPECT_EQ(nested.innerResult, 1);
    EXPECT_TRUE(nested.outerFinished) << "the unwind went past the inner guard";
    EXPECT_EQ(filterLog.calls, 1);
}

TEST_F(GuardTest, HostMainReturnsMinusOneForAHandledException) {
    // The guard spans the switch scan: a command tail that runs into unreadable memory right
    // after its separators faults inside HostMain, which then reports -1.
    char* tail = unreadable() - 2;
    tail[0] = ' ';
    tail[1] = '/';
    filterLog.answer = EXCEPTION_EXECUTE_HANDLER;
    EXPECT_EQ(HostMain(GetModuleHandleA(nullptr), tail), -1);
    ASSERT_EQ(filterLog.calls, 1);
    EXPECT_EQ(filterLog.code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_EQ(filterLog.parameters[1], reinterpret_cast<ULONG_PTR>(unreadable()));
}

struct HostMainRun {
    std::string tail;
    int result = 12345;
};

void CallHostMain(void* context) {
    HostMainRun* run = static_cast<HostMainRun*>(context);
    run->result = HostMain(GetModuleHandleA(nullptr), run->tail.c_str());
}

TEST_F(GuardTest, FaultWhileTheSaversLoopRunsEndsHostMainWithMinusOne) {
    // The guard spans the saver window's whole life. A preview run, with its scene drawing
    // through the saver's own loop, meets a fault in another window procedure of the thread that
    // the loop dispatches: the guard must take it and HostMain report -1. A frame outside
    // HostMain stands by to catch what the guard lets through.
    struct Case {
        const char* name;
        bool read;
        DWORD expectedCode;
    } cases[] = {
        {"raised, our own code", false, kOurCode},
        {"access violation", true, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        filterLog = FilterLog();
        filterLog.answer = EXCEPTION_EXECUTE_HANDLER;
        hostState = HostState();
        guardtest::LoopFault fault;
        if (c.read)
            fault.address = unreadable() + 24;
        else
            fault.code = kOurCode;
        HWND box = guardtest::CreateFaultingBox(&fault);
        ASSERT_NE(box, nullptr);
        HostMainRun run;
        run.tail = guardtest::PreviewTail(box);
        outerFrameSawCode = 0;
        const int outer = OuterCall(CallHostMain, &run);

        // The saver window is not the guard's to destroy (the process ends right after); the box
        // takes it along here, and the class goes, so that the next run can register it anew.
        DestroyWindow(box);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {}
        guardtest::ActiveFault() = nullptr;
        UnregisterClassA("WindowsScreenSaverClass", GetModuleHandleA(nullptr));

        ASSERT_TRUE(fault.faulted) << "the saver's loop never ran long enough to fault";
        EXPECT_TRUE(fault.saverWasRunning) << "the fault came while no saver window was drawing";
        EXPECT_EQ(outer, 0) << "the exception went past HostMain's guard, code 0x" << std::hex
                            << outerFrameSawCode;
        EXPECT_EQ(run.result, -1);
        ASSERT_EQ(filterLog.calls, 1);
        EXPECT_EQ(filterLog.code, c.expectedCode);
        if (c.read) {
            EXPECT_EQ(filterLog.parameters[1], reinterpret_cast<ULONG_PTR>(fault.address));
        }
    }
}

}  // namespace
