// The floor of the full-screen measurements: the scene alone, without the screen-saver host. A
// window covering the screen as the saver's does, whose creation starts the scene's own render
// context (pixel format, context, seed, PrepareScene, the 5 ms timer whose callback draws a
// frame), as the saver window's does, and the smallest message loop that dispatches the ticks.
// Whatever vortigrid.scr costs beyond this program is the host's.
// It never ends by itself: scripts/bench ends it after reading its figures.
#include "win32/double_precision.h"
#include "win32/render_context.h"

namespace {

LRESULT CALLBACK FloorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        if (!CreateRenderContext(window)) PostQuitMessage(1);
        return 0;
    case WM_DESTROY:
        DestroyRenderContext(window);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    UseDoublePrecision();  // as the program does: the same arithmetic
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC;  // the render context keeps the window's device context
    windowClass.lpfnWndProc = FloorWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "VortigridFloor";
    if (!RegisterClassA(&windowClass)) return 1;
    if (!CreateWindowExA(0, windowClass.lpszClassName, "Floor", WS_POPUP | WS_VISIBLE,
                         GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                         GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN),
                         nullptr, nullptr, instance, nullptr))
        return 1;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return static_cast<int>(message.wParam);
}
