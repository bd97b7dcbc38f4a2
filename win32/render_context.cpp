/*
 * Ties the scene's life to one window through the shared renderTarget and windowSurface. Creation
 * fills them in order: device context, pixel format, OpenGL context, client size, seed, scene and
 * last the timer. From then on each timer tick draws one frame to windowSurface, whose callback
 * swaps the buffers of that same device context.
 */
#include "win32/render_context.h"

#include "gl/lattice.h"
#include "core/motion.h"
#include "win32/render_target.h"

bool CreateRenderContext(HWND window) {
    renderTarget.deviceContext = GetDC(window);

    PIXELFORMATDESCRIPTOR descriptor = {};
    descriptor.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = 32;  // no depth, stencil, alpha or accumulation: the scene needs none

    const int format = ChoosePixelFormat(renderTarget.deviceContext, &descriptor);
    if (format == 0) {
        MessageBoxA(nullptr, "ChoosePixelFormat() failed:  Cannot find a suitable pixel format.",
                    "Error", MB_OK);
        return false;
    }
    // Must precede wglCreateContext, which takes its pixel format from the device context.
    if (!SetPixelFormat(renderTarget.deviceContext, format, &descriptor)) {
        MessageBoxA(nullptr, "SetPixelFormat() failed:  Cannot set format specified.", "Error",
                    MB_OK);
        return false;
    }

    renderTarget.renderContext = wglCreateContext(renderTarget.deviceContext);
    wglMakeCurrent(renderTarget.deviceContext, renderTarget.renderContext);

    RECT client;
    GetClientRect(window, &client);
    renderTarget.clientWidth = client.right;
    renderTarget.clientHeight = client.bottom;

    SYSTEMTIME now;
    GetSystemTime(&now);
    // By the UTC clock, 12:34:56.789 gives 34 + 56 + 789 = 879.
    SeedRandom(ClockSeed(now.wMinute, now.wSecond, now.wMilliseconds));

    windowSurface.width = renderTarget.clientWidth;
    windowSurface.height = renderTarget.clientHeight;
    PrepareScene(windowSurface);

    // 5 ms is below the system's 10 ms minimum, so ticks come at most about 100 times a second.
    renderTarget.timerId = SetTimer(window, 1, 5, FrameTimerProc);
    return renderTarget.timerId != 0;
}

void DestroyRenderContext(HWND window) {
    // Also reached after a failed creation, when no timer exists and timerId is still 0.
    if (renderTarget.timerId != 0) KillTimer(window, renderTarget.timerId);
    wglMakeCurrent(nullptr, nullptr);
    ReleaseDC(window, renderTarget.deviceContext);
    wglDeleteContext(renderTarget.renderContext);
}

void CALLBACK FrameTimerProc(HWND, UINT, UINT_PTR, DWORD) { DrawFrame(windowSurface); }
