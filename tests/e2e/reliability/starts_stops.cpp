// Many full-screen runs each ended by real input, and many previews each ended by destroying the
// parent window, one after another, as the display settings and a user would cause them.
//
//   starts_stops FULL_SCREEN_RUNS PREVIEW_RUNS
//
// Every run must end by itself with exit code 0 and leave nothing behind: no saver window (a left
// one would also make the next full-screen start give way to it), no process in Windows' list, and
// no process on the host. Full-screen runs end in turn by a key, a mouse move and a click. Prints
// "report:" lines for scripts/soak.
#include "reliability.h"

#include <cinttypes>

namespace {

int failures = 0;
void Fail(const char* kind, int run, const char* what) {
    ++failures;
    std::printf("FAIL: %s run %d: %s\n", kind, run, what);
    std::fflush(stdout);
}

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

struct Timings {
    std::vector<DWORD> toWindow, toExit;
    void Print(const char* kind) {
        if (toWindow.empty()) return;
        std::sort(toWindow.begin(), toWindow.end());
        std::sort(toExit.begin(), toExit.end());
        std::printf(
            "report: %s: %zu runs, start to window %lu/%lu/%lu ms, end to exit %lu/%lu/%lu ms "
            "(min/median/max)\n",
            kind, toWindow.size(), toWindow.front(), toWindow[toWindow.size() / 2], toWindow.back(),
            toExit.front(), toExit[toExit.size() / 2], toExit.back());
    }
};

// What every run must leave: nothing of the saver, on either side.
void CheckNothingLeft(const reliability::SaverCopy& copy, const char* kind, int run) {
    // What Wine takes down after a program's exit may lag on a busy machine: it is waited for,
    // and only what is still there then counts.
    testsupport::WaitUntil(
        [&] {
            return !FindWindowA("WindowsScreenSaverClass", nullptr) &&
                   reliability::ProcessesNamed(copy.exeName) == 0 &&
                   reliability::HostProcessesNamed(copy.exeName).empty();
        },
        10000);
    if (FindWindowA("WindowsScreenSaverClass", nullptr)) Fail(kind, run, "a saver window is left");
    if (reliability::ProcessesNamed(copy.exeName) != 0)
        Fail(kind, run, "a Windows process is left");
    if (!reliability::HostProcessesNamed(copy.exeName).empty())
        Fail(kind, run, "a host process is left");
}

void FullScreenRun(const reliability::SaverCopy& copy, int run, Timings* timings) {
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2);
    reliability::Process saver;
    const DWORD start = GetTickCount();
    if (!saver.Start(copy.Command("/s"))) return Fail("full screen", run, "no start");
    const HWND window =
        testsupport::WaitForWindow(saver.id(), "WindowsScreenSaverClass", "Screen Saver", 30000);
    if (!window) return Fail("full screen", run, "no window");
    timings->toWindow.push_back(GetTickCount() - start);
    Sleep(300);  // a few frames
    if (!saver.Running()) return Fail("full screen", run, "ended before any input");
    // A key goes to the window in front, as a person's would: on a loaded machine the saver can
    // take longer than those frames to get there, and a key pressed before would go elsewhere.
    if (!testsupport::WaitUntil([window] { return GetForegroundWindow() == window; }, 5000))
        return Fail("full screen", run, "never came to the front");

    switch (run % 3) {
    case 0:
        reliability::PressKey(VK_SPACE);
        break;
    case 1:
        reliability::MoveCursorBy(12, 0);
        break;
    default:
        reliability::ClickLeft();
        break;
    }
    const DWORD dismissed = GetTickCount();
    DWORD code = 12345;
    if (!saver.WaitExitDispatching(15000, &code))
        return Fail("full screen", run, "did not end on input");
    timings->toExit.push_back(GetTickCount() - dismissed);
    if (code != 0) Fail("full screen", run, ("exit code " + std::to_string(code)).c_str());
    saver.Kill();  // only closes our handles: a process object we hold might still be listed
    CheckNothingLeft(copy, "full screen", run);
}

void PreviewRun(const reliability::SaverCopy& copy, int run, Timings* timings) {
    HWND parent =
        CreateWindowExA(0, "ReliabilityPreviewParent", "preview parent", WS_POPUP | WS_CLIPCHILDREN,
                        40, 40, 336, 278, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!parent) return Fail("preview", run, "no parent window");
    // Shown without activation, so that Wine leaves it unmanaged even in a prefix that lets a
    // window manager manage windows: destroying a managed window waits 2 s for one, and this X
    // server has none.
    ShowWindow(parent, SW_SHOWNA);
    reliability::Process saver;
    const DWORD start = GetTickCount();
    const std::string handle =
        std::to_string(static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(parent)));
    if (!saver.Start(copy.Command("/p " + handle))) {
        DestroyWindow(parent);
        return Fail("preview", run, "no start");
    }
    HWND preview = nullptr;
    while (!preview && GetTickCount() - start < 30000 && saver.Running()) {
        reliability::Pump(20);
        preview = FindWindowExA(parent, nullptr, "WindowsScreenSaverClass", "Preview");
    }
    if (!preview) {
        DestroyWindow(parent);
        return Fail("preview", run, "no preview window in the parent");
    }
    timings->toWindow.push_back(GetTickCount() - start);
    reliability::Pump(300);  // a few frames

    // The settings dialog closes: its preview area goes, and the preview with it.
    DestroyWindow(parent);
    const DWORD destroyed = GetTickCount();
    DWORD code = 12345;
    if (!saver.WaitExitDispatching(15000, &code))
        return Fail("preview", run, "did not end with its parent");
    timings->toExit.push_back(GetTickCount() - destroyed);
    if (code != 0) Fail("preview", run, ("exit code " + std::to_string(code)).c_str());
    if (IsWindow(preview)) Fail("preview", run, "the preview window is left");
    saver.Kill();
    CheckNothingLeft(copy, "preview", run);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: starts_stops FULL_SCREEN_RUNS PREVIEW_RUNS\n");
        return 2;
    }
    const int fullScreenRuns = std::atoi(argv[1]);
    const int previewRuns = std::atoi(argv[2]);
    reliability::SaverCopy copy("starts");
    if (!copy.Exists()) return std::printf("FAIL: no copy of the saver\n"), 1;

    WNDCLASSA parentClass = {};
    parentClass.lpfnWndProc = ParentProc;
    parentClass.hInstance = GetModuleHandleA(nullptr);
    parentClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    parentClass.lpszClassName = "ReliabilityPreviewParent";
    RegisterClassA(&parentClass);

    const DWORD started = GetTickCount();
    Timings fullScreen, preview;
    for (int run = 0; run < fullScreenRuns; ++run) FullScreenRun(copy, run, &fullScreen);
    for (int run = 0; run < previewRuns; ++run) PreviewRun(copy, run, &preview);

    fullScreen.Print("full screen, ended by key, mouse move and click in turn");
    preview.Print("preview, ended by destroying the parent");
    std::printf("report: %d + %d runs in %.0f s, %d failures\n", fullScreenRuns, previewRuns,
                (GetTickCount() - started) / 1000.0, failures);
    std::printf("%s: %d failures\n", failures ? "FAIL" : "PASS", failures);
    return failures ? 1 : 0;
}
