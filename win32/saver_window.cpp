/*
 * Runs the saver from window creation to the quit message, whose code becomes the result. With a
 * parent the window is a child filling its client area; without one it is a topmost popup over the
 * virtual desktop. Either way the window handle and mode are left in hostState, and messages go to
 * HostFrameProc.
 */
#include "win32/saver_window.h"

#include "win32/frame_proc.h"
#include "win32/host_state.h"
#include "win32/password.h"

namespace {
const char kSaverClass[] = "WindowsScreenSaverClass";
const char kSaverTitle[] = "Screen Saver";  // how a second full-screen start finds this one
}  // namespace

int RunSaver(HWND parent) {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = HostFrameProc;
    windowClass.hInstance = hostState.instance;
    windowClass.hIcon = LoadIconA(hostState.instance, MAKEINTRESOURCEA(100));
    windowClass.hCursor = nullptr;  // the cursor stays hidden
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kSaverClass;

    int x = 0, y = 0, width = 0, height = 0;
    DWORD style, extendedStyle;
    const char* title;
    if (parent) {
        RECT client;
        GetClientRect(parent, &client);
        // A client rectangle starts at 0,0, so its right and bottom are the size.
        width = client.right;
        height = client.bottom;
        style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
        extendedStyle = 0;
        title = "Preview";
        hostState.isPreview = true;
    } else {
        // The origin is negative when a monitor lies left of or above the primary one.
        x = GetSystemMetrics(SM_XVIRTUALSCREEN);
        y = GetSystemMetrics(SM_YVIRTUALSCREEN);
        width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
        height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
        if (width == 0 || height == 0) {
            // No virtual-screen metrics (older systems): cover what the screen's DC can draw.
            HDC screen = GetDC(nullptr);
            RECT box;
            GetClipBox(screen, &box);
            ReleaseDC(nullptr, screen);
            x = box.left;
            y = box.top;
            width = box.right - box.left;
            height = box.bottom - box.top;
        }

        // This comes before the verifier is loaded and a window exists, so a second start can
        // return with nothing to release. A preview carries another title and is not matched.
        HWND running = FindWindowA(kSaverClass, kSaverTitle);
        if (running && IsWindow(running)) {
            SetForegroundWindow(running);
            return 0;
        }

        SYSTEM_POWER_STATUS power;
        hostState.acLineStatus =
            GetSystemPowerStatus(&power) ? power.ACLineStatus : AC_LINE_UNKNOWN;
        LoadPasswordVerifier();

        style = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        extendedStyle = WS_EX_TOPMOST;
        title = kSaverTitle;
    }

    hostState.autoPlayMessage =
        hostState.onWin9x ? RegisterWindowMessageA("QueryCancelAutoPlay") : 0;

    // A failed registration or creation leaves mainWindow null, which skips the loop and returns
    // 0.
    if (RegisterClassA(&windowClass))
        hostState.mainWindow =
            CreateWindowExA(extendedStyle, kSaverClass, title, style, x, y, width, height, parent,
                            nullptr, hostState.instance, nullptr);

    int result = 0;
    if (hostState.mainWindow) {
        if (!parent) SetForegroundWindow(hostState.mainWindow);
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        // The loop ends on WM_QUIT, whose wParam is the code given to PostQuitMessage.
        result = static_cast<int>(message.wParam);
    }

    // Also reached when no window came up, so a verifier loaded above is still released.
    UnloadPasswordVerifier();
    return result;
}
