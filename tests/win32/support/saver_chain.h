// Test-side helpers for the saver window's message chain: windows of the real saver class with the
// real frame procedure, the thread's queue as the place where close requests show, and a view of
// what the chain finally hands to the platform's default procedure.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>
#include <vector>

#include "win32/frame_proc.h"
#include "win32/host_state.h"

namespace hosttest {

constexpr char kSaverClass[] = "WindowsScreenSaverClass";

// The class as the saver registers it; once per process (UnregisterSaverClass undoes it, e.g. for
// a test that lets the saver register it itself).
inline bool RegisterSaverClass() {
    WNDCLASSA windowClass = {};
    if (GetClassInfoA(GetModuleHandleA(nullptr), kSaverClass, &windowClass)) return true;
    windowClass.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = HostFrameProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kSaverClass;
    return RegisterClassA(&windowClass) != 0;
}

inline void UnregisterSaverClass() { UnregisterClassA(kSaverClass, GetModuleHandleA(nullptr)); }

inline bool PlatformIsWin9x() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

// A full-screen style saver window (popup, topmost, title "Screen Saver"). Hidden and small by
// default, so that no real input, activation or pointer of a parallel test reaches it; `visible`
// gives the real thing over `area`.
inline HWND CreateSaverWindow(bool visible = false, RECT area = {0, 0, 64, 48}) {
    RegisterSaverClass();
    hostState.isPreview = false;
    DWORD style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | (visible ? WS_VISIBLE : 0);
    hostState.mainWindow =
        CreateWindowExA(WS_EX_TOPMOST, kSaverClass, "Screen Saver", style, area.left, area.top,
                        area.right - area.left, area.bottom - area.top, nullptr, nullptr,
                        GetModuleHandleA(nullptr), nullptr);
    return hostState.mainWindow;
}

inline LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// A hidden stand-in for the display settings' preview box.
inline HWND CreatePreviewParent() {
    const char kParentClass[] = "HostTestPreviewParent";
    WNDCLASSA windowClass = {};
    if (!GetClassInfoA(GetModuleHandleA(nullptr), kParentClass, &windowClass)) {
        windowClass.lpfnWndProc = PlainProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kParentClass;
        RegisterClassA(&windowClass);
    }
    return CreateWindowExA(0, kParentClass, "preview box", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 80, 60,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// A preview saver: a child filling `parent`, title "Preview".
inline HWND CreatePreviewSaver(HWND parent) {
    RegisterSaverClass();
    hostState.isPreview = true;
    RECT client;
    GetClientRect(parent, &client);
    hostState.mainWindow = CreateWindowExA(
        0, kSaverClass, "Preview", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, client.right,
        client.bottom, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
    return hostState.mainWindow;
}

// The platform hands out a pending quit request whatever range or window a peek asks for (as
// GetMessage is documented to do), so every peek here sets a quit aside and remembers it.
inline bool& QuitSeen() {
    static bool seen = false;
    return seen;
}

inline bool Peek(MSG* message, HWND window, UINT first, UINT last) {
    while (PeekMessageA(message, window, first, last, PM_REMOVE)) {
        if (message->message != WM_QUIT) return true;
        QuitSeen() = true;
    }
    return false;
}

// Close requests queued for `window` (WM_CLOSE posts), removed from the queue and counted.
inline int TakeCloseRequests(HWND window) {
    int count = 0;
    MSG message;
    while (Peek(&message, window, WM_CLOSE, WM_CLOSE)) ++count;
    return count;
}

// Whether a quit request was posted since the last call.
inline bool TakeQuit() {
    MSG message;
    while (Peek(&message, nullptr, WM_QUIT, WM_QUIT)) {}
    const bool seen = QuitSeen();
    QuitSeen() = false;
    return seen;
}

// Dispatches everything in the queue except close and quit requests, which stay for the test to
// find, for about `milliseconds` (0: until the queue is empty). Returns the number of mouse moves
// dispatched. A frame that takes longer to draw than the frame timer's period (a slow or busy
// machine) keeps a WM_TIMER always due, so the queue never empties: the pump stops at its time
// even then (with 0, after a second), or it would never return.
inline int PumpExceptClose(DWORD milliseconds = 0) {
    const UINT ranges[2][2] = {{0, WM_CLOSE - 1}, {WM_CLOSE + 1, 0xFFFFFFFF}};
    int moves = 0;
    const DWORD start = GetTickCount();
    const DWORD limit = milliseconds ? milliseconds : 1000;
    const auto over = [&] { return GetTickCount() - start >= limit; };
    do {
        bool any = true;
        while (any && !over()) {
            any = false;
            for (const auto& range : ranges) {
                MSG message;
                while (!over() && Peek(&message, nullptr, range[0], range[1])) {
                    any = true;
                    if (message.message == WM_MOUSEMOVE) ++moves;
                    TranslateMessage(&message);
                    DispatchMessageA(&message);
                }
            }
        }
        if (milliseconds) MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (milliseconds && !over());
    return moves;
}

// Pumps until `window` is gone (a real loop: close requests included) or `milliseconds` pass.
inline bool PumpUntilDestroyed(HWND window, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    while (IsWindow(window) && GetTickCount() - start < milliseconds) {
        MSG message;
        while (Peek(&message, nullptr, 0, 0)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return !IsWindow(window);
}

// Back to a process that has run nothing: no saver window, an empty queue, the initial state, and
// the platform facts that start-up records.
inline void ResetHost() {
    if (hostState.mainWindow && IsWindow(hostState.mainWindow)) DestroyWindow(hostState.mainWindow);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {}
    QuitSeen() = false;
    hostState = HostState{};
    hostState.instance = GetModuleHandleA(nullptr);
    hostState.onWin9x = PlatformIsWin9x();
}

// The slot of this executable's import table through which its code (the program's included, as it
// is linked in) calls `functionName` of `moduleName`; nullptr when there is none.
inline void** FindImportSlot(const char* moduleName, const char* functionName) {
    BYTE* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* headers = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!imports.VirtualAddress) return nullptr;
    for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         module->Name; ++module) {
        if (lstrcmpiA(reinterpret_cast<char*>(base + module->Name), moduleName) != 0) continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
            base + (module->OriginalFirstThunk ? module->OriginalFirstThunk : module->FirstThunk));
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<char*>(byName->Name), functionName) == 0)
                return reinterpret_cast<void**>(&slots->u1.Function);
        }
    }
    return nullptr;
}

// Writes `value` into an import slot; returns what was there.
inline void* WriteImportSlot(void** slot, void* value) {
    DWORD old;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
    void* previous = *slot;
    *slot = value;
    VirtualProtect(slot, sizeof *slot, old, &old);
    return previous;
}

// What reaches the platform's default window procedure from this executable: its import of
// DefWindowProcA is routed through a recorder that forwards every call unchanged. This is how a
// test tells "swallowed" from "passed on" where the default handling has no visible effect.
class DefaultProcRecorder {
public:
    struct Call {
        HWND window;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    DefaultProcRecorder() {
        slot_ = FindImportSlot("user32.dll", "DefWindowProcA");
        if (!slot_) return;
        real_ = reinterpret_cast<Procedure>(*slot_);
        active_ = this;
        Write(reinterpret_cast<void*>(&Record));
    }
    ~DefaultProcRecorder() {
        if (!slot_) return;
        Write(reinterpret_cast<void*>(real_));
        active_ = nullptr;
    }
    DefaultProcRecorder(const DefaultProcRecorder&) = delete;
    DefaultProcRecorder& operator=(const DefaultProcRecorder&) = delete;

    bool installed() const { return slot_ != nullptr; }
    void Clear() { calls_.clear(); }

    // Calls for `window` with `message` (and `wParam`, unless any is asked for).
    int Count(HWND window, UINT message) const {
        int count = 0;
        for (const Call& call : calls_)
            if (call.window == window && call.message == message) ++count;
        return count;
    }
    int Count(HWND window, UINT message, WPARAM wParam) const {
        int count = 0;
        for (const Call& call : calls_)
            if (call.window == window && call.message == message && call.wParam == wParam) ++count;
        return count;
    }

private:
    typedef LRESULT(WINAPI* Procedure)(HWND, UINT, WPARAM, LPARAM);

    static LRESULT WINAPI Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        DefaultProcRecorder* self = active_;
        self->calls_.push_back({window, message, wParam, lParam});
        return self->real_(window, message, wParam, lParam);
    }

    void Write(void* value) { WriteImportSlot(slot_, value); }

    static inline DefaultProcRecorder* active_ = nullptr;
    void** slot_ = nullptr;
    Procedure real_ = nullptr;
    std::vector<Call> calls_;
};

}  // namespace hosttest
