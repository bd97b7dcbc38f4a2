// The contract between the host and the scene along the saver window's message chain:
// HostFrameProc (the host's filter) -> SceneWindowProc (the scene's hook) -> HostDefaultProc (the
// host's default: the dismissal rules and confirming a close) -> DefWindowProcA. Both sides
// include this header and neither includes the other.
#pragma once

#include "win32/platform.h"

// The scene's procedure for the saver window: starts and stops the scene, hands the rest on.
LRESULT CALLBACK SceneWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The host's default handling, which the scene's procedure ends in.
LRESULT HostDefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
