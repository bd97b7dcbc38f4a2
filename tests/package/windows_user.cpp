// Plays, inside Wine, the user at the installer's wizard and the display settings that start a
// screen saver. Cross-built by the package tests for the prefix's own architecture.
//
//   windows_user STEP...          the steps in order; the first that fails ends with 1
//     wait:TEXT                   a visible window whose text is TEXT shows (30 s at most);
//                                 TEXT* stands for any text that begins with TEXT
//     gone:TEXT                   no visible window has the text TEXT any more (30 s at most)
//     click:TEXT                  a left click in the middle of the visible window TEXT
//     tree:ROW                    a click on the text of the ROW-th line (from 1) of the visible
//                                 tree view: in the installer's list of components, that ticks
//                                 or unticks the line's box
//     key:NAME                    a key pressed and released: space, down, return, tab
//     saver:MODE:PATH             PATH started as the settings start it (/s, /p HWND, /c:HWND)
//                                 and ended as a user ends it; its exit code must be 0
//   As rundll32.exe (copied over the prefix's), it only appends its command line and its width
//   in bits to the file that RECORD_TO names, so that a test sees what the installer ran.
//
// The input is real: SendInput, through Wine's input queue, to whatever window is under the
// cursor or has the focus, as a user's mouse and keyboard would.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Search {
    const char* text;
    const char* className;
    HWND found;
};

BOOL CALLBACK MatchChild(HWND window, LPARAM data) {
    Search* search = reinterpret_cast<Search*>(data);
    if (!IsWindowVisible(window)) return TRUE;
    char text[256] = "";
    if (search->text) {
        GetWindowTextA(window, text, sizeof text);
        // "TEXT*" is any text that begins with TEXT.
        const size_t length = std::strlen(search->text);
        const bool prefix = length > 0 && search->text[length - 1] == '*';
        if (prefix ? std::strncmp(text, search->text, length - 1) != 0
                   : std::strcmp(text, search->text) != 0)
            return TRUE;
    } else {
        GetClassNameA(window, text, sizeof text);
        if (std::strcmp(text, search->className) != 0) return TRUE;
    }
    search->found = window;
    return FALSE;
}

BOOL CALLBACK MatchTop(HWND window, LPARAM data) {
    if (!IsWindowVisible(window)) return TRUE;
    if (!MatchChild(window, data)) return FALSE;
    EnumChildWindows(window, MatchChild, data);
    return reinterpret_cast<Search*>(data)->found ? FALSE : TRUE;
}

// A visible window, top-level or a control in one, with this text (or of this class).
HWND Find(const char* text, const char* className = nullptr) {
    Search search = {text, className, nullptr};
    EnumWindows(MatchTop, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitFor(const char* text, const char* className = nullptr, int seconds = 30) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (Find(text, className)) {
            // The page is made and shown in pieces; let it finish before it is used.
            Sleep(200);
            return Find(text, className);
        }
        Sleep(50);
    }
    return nullptr;
}

void Send(DWORD flags, WORD key = 0) {
    INPUT input = {};
    if (key) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = flags;
    } else {
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = flags;
    }
    SendInput(1, &input, sizeof input);
    Sleep(50);
}

void ClickAt(HWND window, int x, int y) {
    SetForegroundWindow(GetAncestor(window, GA_ROOT));
    POINT point = {x, y};
    ClientToScreen(window, &point);
    SetCursorPos(point.x, point.y);
    Sleep(100);
    Send(MOUSEEVENTF_LEFTDOWN);
    Send(MOUSEEVENTF_LEFTUP);
    Sleep(200);
}

bool Click(HWND window) {
    if (!window) return false;
    RECT client;
    GetClientRect(window, &client);
    ClickAt(window, client.right / 2, client.bottom / 2);
    return true;
}

bool Key(const std::string& name) {
    const WORD key = name == "space"    ? VK_SPACE
                     : name == "down"   ? VK_DOWN
                     : name == "return" ? VK_RETURN
                     : name == "tab"    ? VK_TAB
                                        : 0;
    if (!key) return false;
    Send(0, key);
    Send(KEYEVENTF_KEYUP, key);
    Sleep(200);
    return true;
}

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// A window of this process for the saver to belong to: the settings dialog's preview box, or
// the dialog itself.
HWND SettingsWindow(int width, int height) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = PlainProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    windowClass.lpszClassName = "VortigridSettingsStandIn";
    RegisterClassA(&windowClass);
    return CreateWindowExA(0, windowClass.lpszClassName, "Screen Saver Settings",
                           WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 600, 40, width,
                           height, nullptr, nullptr, windowClass.hInstance, nullptr);
}

void Pump(int milliseconds) {
    const DWORD end = GetTickCount() + milliseconds;
    while (static_cast<LONG>(end - GetTickCount()) > 0) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        Sleep(20);
    }
}

// Waits for the saver's end while this thread's windows stay answered; its full exit code.
DWORD WaitEnd(HANDLE process, int seconds) {
    for (int i = 0; i < seconds * 50; ++i) {
        if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(process, &code);
            return code;
        }
        Pump(20);
    }
    TerminateProcess(process, 124);
    return 124;
}

bool Saver(const std::string& mode, const std::string& path) {
    HWND settings = nullptr;
    std::string command = "\"" + path + "\" ";
    if (mode == "s") {
        command += "/s";
    } else {
        settings = SettingsWindow(mode == "p" ? 160 : 400, mode == "p" ? 120 : 300);
        // As the settings write a handle: decimal, its lower 32 bits.
        const unsigned long handle =
            static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(settings) & 0xFFFFFFFFu);
        command += (mode == "p" ? "/p " : "/c:") + std::to_string(handle);
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::printf("cannot start %s (error %lu)\n", command.c_str(), GetLastError());
        return false;
    }
    bool shown = false;
    if (mode == "s") {
        // Full screen: it shows, then a move of the mouse ends it.
        shown = WaitFor("Screen Saver") != nullptr;
        Pump(500);
        for (int i = 0; i < 10 && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT; ++i) {
            SetCursorPos(100 + 50 * (i % 2), 100);
            INPUT move = {};
            move.type = INPUT_MOUSE;
            move.mi.dx = 40;
            move.mi.dy = 40;
            move.mi.dwFlags = MOUSEEVENTF_MOVE;
            SendInput(1, &move, sizeof move);
            Pump(300);
        }
    } else if (mode == "p") {
        // The preview lives in the box; it ends when the settings close the box.
        for (int i = 0; i < 150 && !shown; ++i) {
            shown = FindWindowExA(settings, nullptr, "WindowsScreenSaverClass", nullptr);
            Pump(20);
        }
        Pump(500);
        DestroyWindow(settings);
    } else {
        // Its settings: the About box, then the lattice in a window of its own, which a click
        // ends.
        HWND ok = nullptr;
        if (WaitFor("About...")) ok = WaitFor("OK");
        Click(ok);
        HWND demo = WaitFor("Vortigrid SS - By Tamsolen");
        shown = ok && demo;
        if (demo) {
            Pump(500);
            Click(demo);
        }
    }
    const DWORD code = WaitEnd(process.hProcess, 15);
    std::printf("%s: %s, exit code %lu\n", command.c_str(), shown ? "shown" : "never shown", code);
    if (settings && IsWindow(settings)) DestroyWindow(settings);
    return shown && code == 0;
}

// Stands in for rundll32.exe: what the installer asked it to run, and from which side.
int Record() {
    const char* file = std::getenv("RECORD_TO");
    if (!file) return 0;
    if (FILE* log = std::fopen(file, "a")) {
        std::fprintf(log, "%d-bit %s\n", static_cast<int>(sizeof(void*) * 8), GetCommandLineA());
        std::fclose(log);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    char self[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    const char* base = std::strrchr(self, '\\');
    if (base && _stricmp(base + 1, "rundll32.exe") == 0) return Record();

    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        const size_t colon = step.find(':');
        const std::string verb = step.substr(0, colon);
        const std::string what = colon == std::string::npos ? "" : step.substr(colon + 1);
        bool ok = false;
        if (verb == "wait") {
            ok = WaitFor(what.c_str()) != nullptr;
        } else if (verb == "gone") {
            for (int t = 0; t < 600 && !ok; ++t) {
                ok = !Find(what.c_str());
                if (!ok) Sleep(50);
            }
        } else if (verb == "click") {
            ok = Click(WaitFor(what.c_str()));
        } else if (verb == "tree") {
            if (HWND tree = WaitFor(nullptr, "SysTreeView32")) {
                const int row = std::atoi(what.c_str());
                const int height = static_cast<int>(SendMessageA(tree, TVM_GETITEMHEIGHT, 0, 0));
                ClickAt(tree, 60, height * (row - 1) + height / 2);
                ok = true;
            }
        } else if (verb == "key") {
            ok = Key(what);
        } else if (verb == "saver") {
            const size_t second = what.find(':');
            ok = second != std::string::npos &&
                 Saver(what.substr(0, second), what.substr(second + 1));
        }
        if (!ok) {
            std::printf("step %s failed\n", step.c_str());
            return 1;
        }
        std::printf("step %s\n", step.c_str());
        std::fflush(stdout);
    }
    return 0;
}
