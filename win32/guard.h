// A structured-exception guard for MinGW, which has no __try/__except. An exception that escapes
// `body` is offered to the system's unhandled-exception filter; when the filter says to handle it,
// the stack is unwound back to the guard and GuardedCall returns nonzero. When the filter says to
// continue execution, execution continues at the fault; when it says to keep searching, the
// exception goes on to the handlers outside the guard.
#pragma once

extern "C" int GuardedCall(void (*body)(void* context), void* context);
