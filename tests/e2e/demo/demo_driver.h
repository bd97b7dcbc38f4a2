// What the demonstration's tests do as a user would: start the real program, find its boxes and
// window, type and click with real input, and look at the screen.
#pragma once

#include "win_process.h"

#include <cstdio>
#include <string>
#include <vector>

namespace demotest {

using testsupport::MessageBoxText;
using testsupport::TitleOf;
using testsupport::WaitUntil;

// A message box of process `processId` with caption `caption` (the dialog class "#32770").
inline HWND WaitForBox(DWORD processId, const char* caption, DWORD milliseconds) {
    return testsupport::WaitForWindow(processId, "#32770", caption, milliseconds);
}

inline bool BringToFront(HWND window) {
    SetForegroundWindow(window);
    return WaitUntil([window] { return GetForegroundWindow() == window; }, 10000);
}

// Real keyboard input, as from the keyboard: it goes to the foreground window.
inline void Key(WORD virtualKey, bool down) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
    Sleep(30);
}

inline void Tap(WORD virtualKey) {
    Key(virtualKey, true);
    Key(virtualKey, false);
}

// Real mouse input: the pointer moves to `at` (screen coordinates), the button goes down and up.
// The position travels in the button events themselves (absolute, over the primary screen), so
// that no late report of an earlier pointer position can move the click elsewhere.
inline void Click(POINT at, DWORD downFlag, DWORD upFlag) {
    SetCursorPos(at.x, at.y);
    WaitUntil(
        [at] {
            POINT p;
            return GetCursorPos(&p) && p.x == at.x && p.y == at.y;
        },
        10000);
    const LONG width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    INPUT input[2] = {};
    for (INPUT& event : input) {
        event.type = INPUT_MOUSE;
        event.mi.dx = (at.x * 65536 + width - 1) / width;
        event.mi.dy = (at.y * 65536 + height - 1) / height;
    }
    input[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | downFlag;
    input[1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | upFlag;
    SendInput(1, &input[0], sizeof(INPUT));
    Sleep(30);
    SendInput(1, &input[1], sizeof(INPUT));
    Sleep(30);
}

inline POINT ClientCentre(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    POINT centre = {client.right / 2, client.bottom / 2};
    ClientToScreen(window, &centre);
    return centre;
}

inline bool Responds(HWND window) {
    DWORD_PTR result;
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result) != 0;
}

// The client area as the screen shows it, 0x00RRGGBB per pixel, top row first. Wine copies from
// the X server's screen here, which includes what OpenGL presented.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<DWORD> pixels;
};

inline Screenshot CaptureClient(HWND window) {
    Screenshot shot;
    RECT client;
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    shot.width = client.right;
    shot.height = client.bottom;
    if (shot.width <= 0 || shot.height <= 0) return shot;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = shot.width;
    info.bmiHeader.biHeight = -shot.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    if (BitBlt(memory, 0, 0, shot.width, shot.height, screen, origin.x, origin.y, SRCCOPY)) {
        GdiFlush();
        const DWORD* p = static_cast<const DWORD*>(bits);
        shot.pixels.assign(p, p + shot.width * shot.height);
        for (DWORD& pixel : shot.pixels) pixel &= 0xFFFFFF;
    }
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return shot;
}

struct Census {
    int lit = 0;    // green-dominant: the first colour cycle starts from pure green
    int black = 0;  // the background
    int total = 0;
};

inline Census Count(const Screenshot& shot) {
    Census census;
    for (DWORD pixel : shot.pixels) {
        const int red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
        if (green >= 24 && green > red && green > blue) ++census.lit;
        if (pixel == 0) ++census.black;
        ++census.total;
    }
    return census;
}

inline int PixelsChanged(const Screenshot& a, const Screenshot& b) {
    if (a.pixels.size() != b.pixels.size()) return -1;
    int changed = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) changed += a.pixels[i] != b.pixels[i];
    return changed;
}

// Kept in the build tree for a person to look at.
inline void SaveBmp(const Screenshot& shot, const std::string& path) {
    const int stride = (shot.width * 3 + 3) & ~3;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = shot.width;
    header.biHeight = shot.height;  // bottom-up
    header.biPlanes = 1;
    header.biBitCount = 24;
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + stride * shot.height;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return;
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&header, sizeof header, 1, out);
    std::vector<unsigned char> row(stride);
    for (int y = shot.height - 1; y >= 0; --y) {
        for (int x = 0; x < shot.width; ++x) {
            const DWORD pixel = shot.pixels[y * shot.width + x];
            row[x * 3] = pixel & 0xFF;
            row[x * 3 + 1] = (pixel >> 8) & 0xFF;
            row[x * 3 + 2] = (pixel >> 16) & 0xFF;
        }
        std::fwrite(row.data(), 1, stride, out);
    }
    std::fclose(out);
}

}  // namespace demotest
