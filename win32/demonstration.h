// The configure mode: the animation in an ordinary window, introduced by an About box.
#pragma once

#include "win32/platform.h"

int PrepareConfiguration(HINSTANCE instance);
LRESULT CALLBACK DemoWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
