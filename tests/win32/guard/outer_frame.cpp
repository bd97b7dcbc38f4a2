/*
 * Takes an exception during the search pass, records its code and unwinds the stack to the frame
 * the handler belongs to. Execution then goes on at OuterCallHandled on x86-64, or through
 * OuterCallResume on the other target.
 */
#include "outer_frame.h"

DWORD outerFrameSawCode = 0;

#if defined(__x86_64__)

extern "C" void OuterCallHandled();

extern "C" EXCEPTION_DISPOSITION OuterFrameHandler(EXCEPTION_RECORD* record, void* establisherFrame,
                                                   CONTEXT*, DISPATCHER_CONTEXT* dispatch) {
    // RtlUnwindEx calls this handler again for its target frame with these flags set; without the
    // test it would start a second unwind.
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    outerFrameSawCode = record->ExceptionCode;
    // Does not return on success: the 2 is placed in RAX for OuterCallHandled.
    RtlUnwindEx(establisherFrame, reinterpret_cast<void*>(OuterCallHandled), record,
                reinterpret_cast<void*>(2), dispatch->ContextRecord, dispatch->HistoryTable);
    return ExceptionContinueSearch;
}

#else

extern "C" __attribute__((noreturn)) void OuterCallResume(EXCEPTION_REGISTRATION_RECORD* frame);

extern "C" EXCEPTION_DISPOSITION __cdecl OuterFrameHandler(EXCEPTION_RECORD* record,
                                                           void* establisherFrame, CONTEXT*,
                                                           void*) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    outerFrameSawCode = record->ExceptionCode;
    // Unlike the call above, this one returns once the inner frames are unlinked, so
    // OuterCallResume has to leave the handler.
    RtlUnwind(establisherFrame, nullptr, record, nullptr);
    OuterCallResume(static_cast<EXCEPTION_REGISTRATION_RECORD*>(establisherFrame));
}

#endif
