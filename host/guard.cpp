#include "host/guard.h"

#include "scene/platform.h"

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
