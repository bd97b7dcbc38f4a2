// The real saver full screen for a long run, watched from outside.
//
//   saver_soak SECONDS SAMPLE_SECONDS TRACE_FILE
//
// Starts a copy of vortigrid.scr /s with Wine's frame-rate trace, waits for its window, and then,
// every SAMPLE_SECONDS until SECONDS have passed since the start, records the figures
// a leak would move: handles (the Wine server's handle table), windows, threads, and, from the
// host's /proc, resident and anonymous memory and open descriptors; plus what the documented
// Windows calls answer (GetGuiResources, GetProcessHandleCount, GetProcessMemoryInfo). At the end
// a real mouse move must dismiss it with exit code 0, leaving no window and no process.
// The frames must keep coming through the whole run, and the figures must stay flat from the first
// sample (taken after a warm-up) to the last. Prints "report:" lines for scripts/soak.
//
// Wine writes its diagnostics to the standard error of the host process, which a child started
// from here shares with this driver whatever handles it is given; so the caller sends this
// driver's standard error to TRACE_FILE (a host path) and the driver reads the trace from there.
#include "reliability.h"

#include <cinttypes>

namespace {

struct Sample {
    double seconds;
    int handles, windows, threads;
    reliability::HostFigures host;
    SIZE_T workingSet, pagefileUsage, privateUsage;
    DWORD gdiObjects, userObjects, handleCountApi;
    int fpsLines;
    double lastFps;
};

// Wine's trace: "...:trace:fps:wglSwapBuffers @ approx 63.52fps, total 63.40fps".
void ReadFrameTrace(const std::string& log, int* lines, double* last, double* lowest) {
    *lines = 0;
    for (std::size_t at = log.find("@ approx "); at != std::string::npos;
         at = log.find("@ approx ", at + 1)) {
        ++*lines;
        *last = std::atof(log.c_str() + at + 9);
        if (*lines > 1) *lowest = std::min(*lowest, *last);  // the first covers the start-up
    }
}

Sample Take(const reliability::Process& saver, int hostPid, DWORD started, const std::string& log,
            double* lowestFps) {
    Sample s = {};
    s.seconds = (GetTickCount() - started) / 1000.0;
    s.handles = reliability::HandlesOf(saver.id());
    s.windows = reliability::WindowsOf(saver.id());
    s.threads = reliability::ThreadsOf(saver.id());
    s.host = reliability::HostFiguresOf(hostPid);  // its threads include the renderer's own
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(saver.handle(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                         sizeof memory);
    s.workingSet = memory.WorkingSetSize;
    s.pagefileUsage = memory.PagefileUsage;
    s.privateUsage = memory.PrivateUsage;
    s.gdiObjects = GetGuiResources(saver.handle(), GR_GDIOBJECTS);
    s.userObjects = GetGuiResources(saver.handle(), GR_USEROBJECTS);
    s.handleCountApi = 0;
    GetProcessHandleCount(saver.handle(), &s.handleCountApi);
    ReadFrameTrace(reliability::ReadWholeFile(log), &s.fpsLines, &s.lastFps, lowestFps);
    return s;
}

void Print(const Sample& s) {
    std::printf(
        "report: sample t=%.0fs handles=%d windows=%d threads=%d host_threads=%d rss_kb=%lld "
        "anon_kb=%lld "
        "data_kb=%lld fds=%d working_set_kb=%zu pagefile_kb=%zu private_usage=%zu "
        "gui_gdi=%lu gui_user=%lu handle_count_api=%lu fps_lines=%d fps=%.1f\n",
        s.seconds, s.handles, s.windows, s.threads, s.host.threads, s.host.residentKb,
        s.host.anonymousKb, s.host.dataKb, s.host.descriptors,
        static_cast<size_t>(s.workingSet / 1024), static_cast<size_t>(s.pagefileUsage / 1024),
        static_cast<size_t>(s.privateUsage), static_cast<unsigned long>(s.gdiObjects),
        static_cast<unsigned long>(s.userObjects), static_cast<unsigned long>(s.handleCountApi),
        s.fpsLines, s.lastFps);
    std::fflush(stdout);
}

int failures = 0;
void Check(bool ok, const char* what) {
    if (ok) return;
    std::printf("FAIL: %s\n", what);
    ++failures;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: saver_soak SECONDS SAMPLE_SECONDS TRACE_FILE\n");
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    const double sampleSeconds = std::atof(argv[2]);
    const std::string log = testsupport::WindowsPath(argv[3]);
    const double warmUp = 5;

    reliability::SaverCopy copy("soak");
    if (!copy.Exists()) return std::printf("FAIL: no copy of the saver\n"), 1;

    std::printf("report: screen %dx%d\n", GetSystemMetrics(SM_CXVIRTUALSCREEN),
                GetSystemMetrics(SM_CYVIRTUALSCREEN));
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2);

    reliability::Process saver;
    const DWORD started = GetTickCount();
    if (!saver.Start(copy.Command("/s"), nullptr, {"WINEDEBUG=+fps"}))
        return std::printf("FAIL: the saver did not start\n"), 1;
    const HWND window =
        testsupport::WaitForWindow(saver.id(), "WindowsScreenSaverClass", "Screen Saver", 30000);
    if (!window) return std::printf("FAIL: no full-screen window\n"), 1;
    RECT frame;
    GetWindowRect(window, &frame);
    std::printf("report: window %ldx%ld at (%ld, %ld)\n", frame.right - frame.left,
                frame.bottom - frame.top, frame.left, frame.top);
    Check(frame.left == GetSystemMetrics(SM_XVIRTUALSCREEN) &&
              frame.top == GetSystemMetrics(SM_YVIRTUALSCREEN) &&
              frame.right - frame.left == GetSystemMetrics(SM_CXVIRTUALSCREEN) &&
              frame.bottom - frame.top == GetSystemMetrics(SM_CYVIRTUALSCREEN),
          "the window does not cover the virtual screen");

    const std::vector<int> hostPids = reliability::HostProcessesNamed(copy.exeName);
    if (hostPids.size() != 1) return std::printf("FAIL: %zu host processes\n", hostPids.size()), 1;
    std::printf("report: host process %d, Windows process %lu\n", hostPids[0],
                static_cast<unsigned long>(saver.id()));

    std::vector<Sample> samples;
    double lowestFps = 1e9;
    for (double next = warmUp;; next += sampleSeconds) {
        if (next > seconds) next = seconds;
        while ((GetTickCount() - started) / 1000.0 < next) {
            if (!saver.Running()) break;
            Sleep(100);
        }
        if (!saver.Running()) {
            DWORD code = 0;
            GetExitCodeProcess(saver.handle(), &code);
            std::printf("FAIL: the saver ended by itself after %.1f s, exit code 0x%08lx\n",
                        (GetTickCount() - started) / 1000.0, static_cast<unsigned long>(code));
            return 1;
        }
        samples.push_back(Take(saver, hostPids[0], started, log, &lowestFps));
        Print(samples.back());
        if (samples.size() > 1)
            Check(samples.back().fpsLines > samples[samples.size() - 2].fpsLines,
                  "no frame-rate line in the last sample period: the frames stopped");
        if (next >= seconds) break;
    }

    // The user comes back: a real move of the mouse.
    reliability::MoveCursorBy(20, 0);
    DWORD code = 12345;
    const bool ended = saver.WaitExitDispatching(15000, &code);
    Check(ended, "the saver did not end on a mouse move");
    Check(ended && code == 0, "the exit code is not 0");
    // The program has ended; what Wine takes down after it may lag on a busy machine, so the
    // checks wait for that instead of sleeping a fixed time.
    testsupport::WaitUntil(
        [&] {
            return !FindWindowA("WindowsScreenSaverClass", "Screen Saver") &&
                   reliability::ProcessesNamed(copy.exeName) == 0 &&
                   reliability::HostProcessesNamed(copy.exeName).empty();
        },
        10000);
    Check(!FindWindowA("WindowsScreenSaverClass", "Screen Saver"), "a saver window is left");
    Check(reliability::ProcessesNamed(copy.exeName) == 0, "a Windows process is left");
    Check(reliability::HostProcessesNamed(copy.exeName).empty(), "a host process is left");

    const Sample& first = samples.front();
    const Sample& last = samples.back();
    std::printf(
        "report: ran %.0f s, lowest frame rate %.1f fps after the first second, last %.1f fps, "
        "exit code %lu\n",
        last.seconds, lowestFps, last.lastFps, static_cast<unsigned long>(code));
    std::printf(
        "report: first->last handles %d->%d windows %d->%d threads %d->%d host_threads "
        "%d->%d fds %d->%d anon_kb %lld->%lld rss_kb %lld->%lld pagefile_kb %zu->%zu\n",
        first.handles, last.handles, first.windows, last.windows, first.threads, last.threads,
        first.host.threads, last.host.threads, first.host.descriptors, last.host.descriptors,
        first.host.anonymousKb, last.host.anonymousKb, first.host.residentKb, last.host.residentKb,
        static_cast<size_t>(first.pagefileUsage / 1024),
        static_cast<size_t>(last.pagefileUsage / 1024));

    Check(samples.size() >= 2, "fewer than two samples");
    Check(first.fpsLines > 0 && lowestFps > 1, "the frame rate fell below 1 fps");
    // Flat: what the scene holds is made once per window; a leak per frame would pass these
    // bounds within seconds at this frame rate.
    Check(first.handles > 0 && last.handles <= first.handles + 4, "the handle count grows");
    Check(last.windows == first.windows, "the window count changes");
    Check(last.threads <= first.threads + 2 && last.host.threads <= first.host.threads + 2,
          "the thread count grows");
    Check(first.host.descriptors > 0 && last.host.descriptors <= first.host.descriptors + 4,
          "the descriptor count grows");
    // Wine reports no GDI or USER object counts; every such object also takes memory of the
    // process, so a leak of them shows here too.
    Check(first.host.anonymousKb > 0 && last.host.anonymousKb <= first.host.anonymousKb + 4 * 1024,
          "the process's own memory grows by more than 4 MB");
    std::printf("%s: %d failures\n", failures ? "FAIL" : "PASS", failures);
    return failures ? 1 : 0;
}
