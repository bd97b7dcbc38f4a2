#include "win32/demonstration.h"

#include "gl/lattice.h"
#include "win32/render_context.h"
#include "win32/render_target.h"

namespace {
const char kAboutText[] =
    "Vortigrid\nA Screensaver demonstrating combinations\nof rotations along the three main "
    "axii.\nBy Tamsolen\nLast Updated 9 March 2001";
}

int PrepareConfiguration(HINSTANCE instance) {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = DemoWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = "TestProg";
    RegisterClassA(&windowClass);

    // Square, a third of the screen height on each side.
    const int side = GetSystemMetrics(SM_CYSCREEN) / 3;
    HWND window = CreateWindowExA(0, "TestProg", "Vortigrid SS - By Tamsolen",
                                  WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                                  side, side, nullptr, nullptr, instance, nullptr);
    // Without a window nothing could ever end the loop below: end at once instead.
    if (!window) return 0;

    renderTarget.deviceContext = GetDC(window);
    ShowWindow(window, SW_SHOW);

    MSG message = {};
    while (GetMessageA(&message, nullptr, 0, 0) == 1) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

LRESULT CALLBACK DemoWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        if (!CreateRenderContext(window)) PostQuitMessage(0);
        // The box is modal and its loop dispatches the frame timer, so the scene already runs.
        MessageBoxA(window, kAboutText, "About...", MB_OK);
        return 0;
    case WM_SIZE:
        SetProjection(LOWORD(lParam), HIWORD(lParam));
        PostMessageA(window, WM_PAINT, 0, 0);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_DESTROY:
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        // The context and window are left to the end of the process, which follows at once.
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

INT_PTR CALLBACK ConfigDialogProc(HWND, UINT, WPARAM, LPARAM) { return TRUE; }
