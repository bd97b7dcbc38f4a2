// Binds the scene to a window: pixel format, OpenGL context, clock seed, scene preparation and the
// frame timer on creation; timer and context released on destruction.
#pragma once

#include "win32/platform.h"

bool CreateRenderContext(HWND window);
void DestroyRenderContext(HWND window);
void CALLBACK FrameTimerProc(HWND window, UINT message, UINT_PTR timerId, DWORD systemTime);
