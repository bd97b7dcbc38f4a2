// The driver's side of the end-to-end tests: what the display settings do to a screen saver
// (start it, give it a window, destroy that window) and what a user does (move the mouse, press a
// key, click), plus ways to look at the result from outside: window identity, the screen's pixels,
// and the X server's own windows.
#pragma once

#include <gtest/gtest.h>

#include "real_input.h"
#include "win9x.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace saverdriver {

using testsupport::ClassOf;
using testsupport::ClickLeft;
using testsupport::PressKey;
using testsupport::Pump;
using testsupport::PumpUntil;
using testsupport::TempFolder;
using testsupport::TitleOf;

using testsupport::ChildProcess;

const char kSaverClass[] = "WindowsScreenSaverClass";
const char kSaverTitle[] = "Screen Saver";
const char kPreviewTitle[] = "Preview";

// Waits for the process to end while pumping; the full exit code, or false on time-out.
inline bool WaitExit(ChildProcess& process, DWORD milliseconds, DWORD* code) {
    return process.WaitExitDispatching(milliseconds, code);
}

// The saver's command line: the program path (quoted) and the tail.
inline std::string SaverCommand(const std::string& tail,
                                const std::string& program = testsupport::SaverPath()) {
    return "\"" + program + "\"" + (tail.empty() ? "" : " " + tail);
}

// A window handle as the display settings write it: 32-bit decimal.
inline std::string Decimal(HWND window) {
    return std::to_string(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window)));
}

// All top-level windows of a process, visible or not.
inline std::vector<HWND> TopLevelWindowsOf(DWORD processId) {
    struct Search {
        DWORD processId;
        std::vector<HWND> found;
    } search = {processId, {}};
    EnumWindows(
        [](HWND window, LPARAM data) WINAPI -> BOOL {
            Search* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s->processId) s->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A visible top-level window of the process with this title (any class), pumping while waiting.
inline HWND WaitForTitle(DWORD processId, const char* title, DWORD milliseconds) {
    HWND found = nullptr;
    PumpUntil(
        [&] {
            for (HWND window : TopLevelWindowsOf(processId))
                if (IsWindowVisible(window) && TitleOf(window) == title) {
                    found = window;
                    return true;
                }
            return false;
        },
        milliseconds);
    return found;
}

// The full-screen window once its creation is complete (shown, so the scene has started).
inline HWND WaitForSaverWindow(DWORD processId, DWORD milliseconds = 10000) {
    HWND found = nullptr;
    PumpUntil(
        [&] {
            found = testsupport::WaitForWindow(processId, kSaverClass, kSaverTitle, 0);
            return found && IsWindowVisible(found);
        },
        milliseconds);
    return found && IsWindowVisible(found) ? found : nullptr;
}

// The preview child inside `parent` once its creation is complete (it is shown only after its
// creation message, where the scene starts), pumping while the saver creates it.
inline HWND WaitForPreview(HWND parent, DWORD milliseconds = 10000) {
    HWND found = nullptr;
    PumpUntil(
        [&] {
            found = FindWindowExA(parent, nullptr, kSaverClass, kPreviewTitle);
            return found && IsWindowVisible(found);
        },
        milliseconds);
    return found && IsWindowVisible(found) ? found : nullptr;
}

// Only the lower 32 bits of a window handle are significant (and Wine does not always give the
// same upper half back for the same window).
inline bool SameWindow(HWND a, HWND b) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(a)) ==
           static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(b));
}

// A top-level window standing in for the settings dialog; destroyed with the object.
// Without a window manager Wine waits two seconds for the X server to confirm that a managed
// window (one with a caption, or activated) is gone; a preview's parent, destroyed once per run,
// is therefore a captionless window shown without activation, which Wine leaves unmanaged.
class ParentWindow {
public:
    enum Kind { Dialog, Unmanaged };
    explicit ParentWindow(Kind kind = Dialog, int clientWidth = 317, int clientHeight = 229) {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        windowClass.lpszClassName = "SettingsDialogStandIn";
        RegisterClassA(&windowClass);
        const DWORD style = kind == Dialog ? WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN
                                           : WS_POPUP | WS_BORDER | WS_CLIPCHILDREN;
        RECT frame = {0, 0, clientWidth, clientHeight};
        AdjustWindowRect(&frame, style, FALSE);
        window_ = CreateWindowExA(0, windowClass.lpszClassName, "Display settings", style, 60, 60,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
        ShowWindow(window_, kind == Dialog ? SW_SHOW : SW_SHOWNOACTIVATE);
        Pump(50);
    }
    ~ParentWindow() { Destroy(); }
    ParentWindow(const ParentWindow&) = delete;
    ParentWindow& operator=(const ParentWindow&) = delete;
    HWND get() const { return window_; }
    void Destroy() {
        if (window_) DestroyWindow(window_);
        window_ = nullptr;
    }

private:
    HWND window_ = nullptr;
};

// Lit pixels in a rectangle of the screen as it is shown (read back through the screen's DC).
struct PixelCount {
    long pixels = 0;
    long lit = 0;            // not black
    long greenLit = 0;       // lit, with green the strongest channel
    std::uint64_t hash = 0;  // changes when the picture does
};

inline PixelCount CountScreenPixels(const RECT& area) {
    PixelCount count;
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return count;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    GdiFlush();
    const unsigned char* p = static_cast<const unsigned char*>(bits);
    count.pixels = static_cast<long>(width) * height;
    count.hash = 1469598103934665603ull;
    for (long i = 0; i < count.pixels; ++i, p += 4) {
        const int blue = p[0], green = p[1], red = p[2];
        count.hash = (count.hash ^ (blue | green << 8 | red << 16)) * 1099511628211ull;
        if (blue + green + red < 24) continue;
        ++count.lit;
        if (green > red && green > blue) ++count.greenLit;
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return count;
}

// Runs a Unix shell command line next to us (Wine starts Unix programs too, but does not wait
// for them): the command writes `result` when it is done, and we wait for that file.
inline bool RunUnix(const std::string& shellCommand, const std::string& result,
                    DWORD milliseconds = 15000) {
    DeleteFileA(result.c_str());
    std::string line = "/bin/sh -c \"" + shellCommand + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
        return false;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return PumpUntil([&] { return GetFileAttributesA(result.c_str()) != INVALID_FILE_ATTRIBUTES; },
                     milliseconds);
}

// The Unix path of a Windows path on Wine's Z: drive (our scratch files live under the prefix's
// temporary folder, which Wine maps to a Unix folder).
inline std::string UnixPath(const std::string& windowsPath) {
    char unixPath[MAX_PATH * 2] = "";
    typedef char*(CDECL * GetUnixFileName)(const WCHAR*);
    static GetUnixFileName convert = reinterpret_cast<GetUnixFileName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return "";
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide, MAX_PATH);
    char* converted = convert(wide);
    if (!converted) return "";
    lstrcpynA(unixPath, converted, sizeof unixPath);
    HeapFree(GetProcessHeap(), 0, converted);
    return unixPath;
}

inline PixelCount CountRgbPixels(const std::vector<unsigned char>& rgb) {
    PixelCount count;
    count.pixels = static_cast<long>(rgb.size() / 3);
    count.hash = 1469598103934665603ull;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const int red = rgb[i], green = rgb[i + 1], blue = rgb[i + 2];
        count.hash = (count.hash ^ (blue | green << 8 | red << 16)) * 1099511628211ull;
        if (blue + green + red < 24) continue;
        ++count.lit;
        if (green > red && green > blue) ++count.greenLit;
    }
    return count;
}

inline bool ReadFile(const std::string& path, std::vector<unsigned char>* bytes) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    bytes->clear();
    unsigned char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes->insert(bytes->end(), buffer, buffer + n);
    std::fclose(file);
    return true;
}

// What Wine's off-screen OpenGL windows of exactly this size hold, read from the X server by
// offscreen_gl_windows.sh; one count per window found. `ok` is false when the X side failed.
inline std::vector<PixelCount> OffscreenGlWindows(int width, int height, const TempFolder& scratch,
                                                  bool* ok) {
    std::vector<PixelCount> windows;
    const std::string prefix = scratch.path() + "\\gl";
    const std::string list = scratch.File("gl.list");
    *ok =
        RunUnix("sh '" + std::string(VORTIGRID_OFFSCREEN_GL_SCRIPT) + "' " + std::to_string(width) +
                    " " + std::to_string(height) + " '" + UnixPath(prefix) + "'",
                list);
    if (!*ok) return windows;
    std::vector<unsigned char> bytes;
    ReadFile(list, &bytes);
    const long found = static_cast<long>(std::count(bytes.begin(), bytes.end(), '\n'));
    for (long n = 0; n < found; ++n) {
        const std::string picture = scratch.File("gl." + std::to_string(n) + ".rgb");
        if (ReadFile(picture, &bytes)) windows.push_back(CountRgbPixels(bytes));
    }
    return windows;
}

}  // namespace saverdriver
