// The window that shows the scene. Filled when the render context is created; read by the drawing
// (its size for the first projection, its device context for presenting frames).
#pragma once

#include "core/surface.h"
#include "win32/platform.h"

struct RenderTarget {
    HDC deviceContext = nullptr;
    HGLRC renderContext = nullptr;
    UINT_PTR timerId = 0;  // 0 until a timer exists; not reset after KillTimer
    int clientWidth = 0;
    int clientHeight = 0;
};

extern RenderTarget renderTarget;

// The scene's surface on that window: the client size, presenting with
// SwapBuffers(renderTarget.deviceContext).
extern DrawingSurface windowSurface;
