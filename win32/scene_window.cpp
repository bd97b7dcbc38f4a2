#include "win32/window_chain.h"

#include "win32/render_context.h"

LRESULT CALLBACK SceneWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        // A scene that cannot start still lets the window be created; the loop ends on the quit.
        if (!CreateRenderContext(window)) PostQuitMessage(0);
        return 0;
    case WM_DESTROY:
        DestroyRenderContext(window);
        return 0;
    case WM_PAINT: {
        // Frames come only from the timer; a paint request just validates.
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;  // never erased: the next frame covers everything
    default:
        return HostDefaultProc(window, message, wParam, lParam);
    }
}
