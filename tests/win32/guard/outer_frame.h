// A stand-in for whatever handler sits outside the guard (a caller's __try/__except): it takes
// any exception that reaches it and makes OuterCall return 2.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

extern "C" int OuterCall(void (*body)(void* context), void* context);

// The code of the last exception OuterFrameHandler took, 0 for none; reset by the caller.
extern DWORD outerFrameSawCode;
