#include "win32/guard.h"

#include "win32/platform.h"

#if defined(__x86_64__)

extern "C" void GuardedCallHandled();

extern "C" EXCEPTION_DISPOSITION GuardExceptionHandler(EXCEPTION_RECORD* record,
                                                       void* establisherFrame, CONTEXT* context,
                                                       DISPATCHER_CONTEXT* dispatch) {
    // During the unwind that we started ourselves (or anyone else's) there is nothing to decide.
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    EXCEPTION_POINTERS pointers = {record, context};
    const LONG decision = UnhandledExceptionFilter(&pointers);
    if (decision == EXCEPTION_CONTINUE_EXECUTION) return ExceptionContinueExecution;
    if (decision != EXCEPTION_EXECUTE_HANDLER) return ExceptionContinueSearch;
    RtlUnwindEx(establisherFrame, reinterpret_cast<void*>(GuardedCallHandled), record,
                reinterpret_cast<void*>(1), dispatch->ContextRecord, dispatch->HistoryTable);
    return ExceptionContinueSearch;  // not reached: the unwind resumes in GuardedCall
}

#elif defined(__i386__)

// GuardedCall's registration record on its stack (guard_x86.S); GuardedCallResume abandons the
// dispatcher's stack and continues in GuardedCall as though the body had returned 1.
extern "C" __attribute__((noreturn)) void GuardedCallResume(EXCEPTION_REGISTRATION_RECORD* frame);

extern "C" EXCEPTION_DISPOSITION __cdecl GuardExceptionHandler(EXCEPTION_RECORD* record,
                                                               void* establisherFrame,
                                                               CONTEXT* context, void*) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    EXCEPTION_POINTERS pointers = {record, context};
    const LONG decision = UnhandledExceptionFilter(&pointers);
    if (decision == EXCEPTION_CONTINUE_EXECUTION) return ExceptionContinueExecution;
    if (decision != EXCEPTION_EXECUTE_HANDLER) return ExceptionContinueSearch;
    // On x86 the unwind runs the handlers of every frame above ours (the body's, the dispatcher's)
    // and takes them off the thread's chain, then returns here; the jump back is ours to make.
    RtlUnwind(establisherFrame, nullptr, record, nullptr);
    GuardedCallResume(static_cast<EXCEPTION_REGISTRATION_RECORD*>(establisherFrame));
}

#else
#error "the exception guard exists for x86 and x86-64 only"
#endif
