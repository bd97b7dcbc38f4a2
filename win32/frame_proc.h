// The saver window's message chain around the scene: the frame procedure filters on the way in,
// the default procedure (declared with the scene's hook in win32/window_chain.h) applies the
// dismissal rules and confirms closing.
#pragma once

#include "win32/platform.h"

LRESULT CALLBACK HostFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool VerifyPasswordIfNeeded(HWND window);
