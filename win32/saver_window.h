// The saver window, full screen over the virtual desktop or as a preview child, and its loop.
#pragma once

#include "win32/platform.h"

int RunSaver(HWND parent);
