/*
 * Handles an exception that reaches the outer frame: it stores the code, then unwinds to
 * OuterCallHandled with 2 as return value. Unwinding passes call it again and must go through, or
 * it would unwind repeatedly.
 */
#include "outer_frame.h"

DWORD outerFrameSawCode = 0;

extern "C" void OuterCallHandled();

extern "C" EXCEPTION_DISPOSITION OuterFrameHandler(EXCEPTION_RECORD* record, void* establisherFrame,
                                                   CONTEXT*, DISPATCHER_CONTEXT* dispatch) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    outerFrameSawCode = record->ExceptionCode;
    RtlUnwindEx(establisherFrame, reinterpret_cast<void*>(OuterCallHandled), record,
                reinterpret_cast<void*>(2), dispatch->ContextRecord, dispatch->HistoryTable);
    return ExceptionContinueSearch;
}
