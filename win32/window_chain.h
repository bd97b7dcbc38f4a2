// The program's own procedure for the saver window: the middle link between the host's frame
// procedure and its default handling.
#pragma once

#include "scene/platform.h"

LRESULT CALLBACK SceneWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
