// The saver window's message chain around the scene: the frame procedure filters on the way in,
// the default procedure applies the dismissal rules and confirms closing.
#pragma once

#include "scene/platform.h"

LRESULT CALLBACK HostFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT HostDefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool VerifyPasswordIfNeeded(HWND window);
