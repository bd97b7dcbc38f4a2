// Start-up: the command line, the mode dispatch and the process exit code.
#pragma once

#include "win32/platform.h"

#include <cstdint>

[[noreturn]] void HostEntry();
int HostMain(HINSTANCE instance, const char* commandTail);
int RunConfiguration(HWND parent);

// A handle from the command line: 32 bits, widened to a window handle by zero extension.
HWND WindowFromDecimal(std::uint32_t value);
