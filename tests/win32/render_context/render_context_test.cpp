// The render context on a real window under the real WGL: the pixel format it picks, the context it
// binds, the clock it seeds from, the frames its timer draws, and what its release leaves behind.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "core/motion.h"
#include "win32/render_context.h"
#include "win32/render_target.h"
#include "win_process.h"

namespace {

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// A window like the scene's own (a private device context), or, with `classStyle` 0, one that
// borrows the shared device contexts, where releasing a device context can be seen.
HWND CreateTestWindow(UINT classStyle) {
    const char* name = classStyle & CS_OWNDC ? "RenderContextOwnDC" : "RenderContextCacheDC";
    WNDCLASSA windowClass = {};
    windowClass.style = classStyle;
    windowClass.lpfnWndProc = PlainWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = name;
    RegisterClassA(&windowClass);
    // Never shown: the scene runs in a hidden window as well (the demonstration's starts so), and
    // it keeps the test's windows off the display that other tests photograph.
    return CreateWindowExA(0, name, "render context test", WS_OVERLAPPEDWINDOW, 600, 300, 317, 211,
                           nullptr, nullptr, windowClass.hInstance, nullptr);
}

// Dispatches this thread's messages (and so its timer callbacks) until `done` or the time-out.
template <typename Done>
void PumpUntil(Done done, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    while (!done() && GetTickCount() - start < milliseconds) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

ULONGLONG Milliseconds(const SYSTEMTIME& time) {
    FILETIME file;
    SystemTimeToFileTime(&time, &file);
    return ((ULONGLONG(file.dwHighDateTime) << 32) | file.dwLowDateTime) / 10000;
}

// The seeds the clock can have given between two readings of it, taken as UTC or as local time.
std::set<unsigned> ClockSeedsBetween(const SYSTEMTIME& first, const SYSTEMTIME& last, bool local) {
    std::set<unsigned> seeds;
    for (ULONGLONG ms = Milliseconds(first); ms <= Milliseconds(last); ++ms) {
        const ULONGLONG ticks = ms * 10000;
        FILETIME utcFile = {DWORD(ticks), DWORD(ticks >> 32)};
        SYSTEMTIME utc, shown;
        FileTimeToSystemTime(&utcFile, &utc);
        shown = utc;
        if (local) SystemTimeToTzSpecificLocalTime(nullptr, &utc, &shown);
        seeds.insert(ClockSeed(shown.wMinute, shown.wSecond, shown.wMilliseconds));
    }
    return seeds;
}

struct DrawnSchedule {
    double periods[3];
    double toColour[3];
    bool operator==(const DrawnSchedule& o) const {
        for (int i = 0; i < 3; ++i)
            if (periods[i] != o.periods[i] || toColour[i] != o.toColour[i]) return false;
        return true;
    }
};

DrawnSchedule CurrentSchedule() {
    DrawnSchedule s;
    for (int i = 0; i < 3; ++i) {
        s.periods[i] = motionSchedule.periods[i];
        s.toColour[i] = motionSchedule.toColour[i];
    }
    return s;
}

std::string Describe(const std::set<unsigned>& seeds) {
    std::string text;
    for (unsigned seed : seeds) text += std::to_string(seed) + " ";
    return text;
}

}  // namespace

TEST(RenderContext, BindsADoubleBufferedRgbaContextSeedsFromTheUtcClockAndDrawsOnItsTimer) {
    // The clock is read just before and just after; the seed must be one it gave in between.
    // The first context of a process also loads the whole OpenGL driver, so a creation is
    // repeated until the two readings are under 30 ms apart (see the zone check below).
    HWND window = nullptr;
    SYSTEMTIME before, after;
    // On a loaded machine the creation may be preempted, so the bracket runs at high priority.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (window) {
            DestroyRenderContext(window);
            DestroyWindow(window);
        }
        window = CreateTestWindow(CS_OWNDC);
        ASSERT_NE(window, nullptr);
        GetSystemTime(&before);
        ASSERT_TRUE(CreateRenderContext(window));
        GetSystemTime(&after);
        if (Milliseconds(after) - Milliseconds(before) < 30) break;
    }
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    ASSERT_LT(Milliseconds(after) - Milliseconds(before), 30u);
    const DrawnSchedule started = CurrentSchedule();

    HDC deviceContext = GetDC(window);  // the window's private one, the same handle every time
    EXPECT_EQ(renderTarget.deviceContext, deviceContext);
    const int format = GetPixelFormat(deviceContext);
    ASSERT_GT(format, 0);
    PIXELFORMATDESCRIPTOR chosen = {};
    ASSERT_NE(DescribePixelFormat(deviceContext, format, sizeof chosen, &chosen), 0);
    const DWORD wanted = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    EXPECT_EQ(chosen.dwFlags & wanted, wanted) << std::hex << chosen.dwFlags;
    EXPECT_EQ(chosen.iPixelType, PFD_TYPE_RGBA);

    EXPECT_NE(renderTarget.renderContext, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), renderTarget.renderContext);
    EXPECT_EQ(wglGetCurrentDC(), deviceContext);

    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(renderTarget.clientWidth, client.right);
    EXPECT_EQ(renderTarget.clientHeight, client.bottom);
    EXPECT_NE(renderTarget.timerId, 0u);

    // Which seed gave the schedule the window started with? Every seed the clock can give
    // (0..1117) draws a different first target colour, so exactly one fits.
    std::set<unsigned> fitting;
    for (unsigned seed = 0; seed <= 1117; ++seed) {
        SeedRandom(seed);
        StartCycle();
        if (CurrentSchedule() == started) fitting.insert(seed);
    }
    ASSERT_EQ(fitting.size(), 1u) << Describe(fitting);
    const unsigned seed = *fitting.begin();
    const std::set<unsigned> utcSeeds = ClockSeedsBetween(before, after, false);
    EXPECT_EQ(utcSeeds.count(seed), 1u)
        << "seed " << seed << ", UTC clock gave " << Describe(utcSeeds);
    // The test runs in a zone half an hour off UTC (see CMakeLists.txt): a seed taken from local
    // time would lie 30 away from every UTC candidate of a bracket this narrow.
    TIME_ZONE_INFORMATION zone;
    GetTimeZoneInformation(&zone);
    EXPECT_NE(zone.Bias % 60, 0) << "the test zone did not reach Wine; bias " << zone.Bias;
    for (unsigned local : ClockSeedsBetween(before, after, true))
        EXPECT_EQ(utcSeeds.count(local), 0u);

    // The search overwrote the schedule: a fresh cycle puts it back at frame 0, orientation zero,
    // and from there only the timer's frames can move it.
    SeedRandom(seed);
    StartCycle();
    PumpUntil([] { return motionSchedule.frameCount >= 10; }, 10000);
    EXPECT_GE(motionSchedule.frameCount, 10) << "frames drawn by the timer in 10 s";
    EXPECT_TRUE(motionSchedule.angles[0] != 0 || motionSchedule.angles[1] != 0 ||
                motionSchedule.angles[2] != 0);

    DestroyRenderContext(window);
    DestroyWindow(window);
}

// The release, seen from outside: no context is current, the deleted one cannot be bound again,
// the shared device context went back (a second release of it fails), and the timer of id 1 is
// killed only when the scene recorded one. A timer of the test's own, also id 1, stands in for the
// scene's so that it can be seen whether it survives.
TEST(RenderContext, DestroyReleasesContextAndDeviceContextAndKillsOnlyARecordedTimer) {
    struct Case {
        UINT classStyle;
        bool timerRecorded;
    };
    const Case cases[] = {{CS_OWNDC, false}, {CS_OWNDC, true}, {0, false}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "class style " << c.classStyle << ", timer recorded " << c.timerRecorded);
        HWND window = CreateTestWindow(c.classStyle);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(CreateRenderContext(window));
        HDC deviceContext = renderTarget.deviceContext;
        HGLRC renderContext = renderTarget.renderContext;

        static int ticks;
        ticks = 0;
        // Same window, same id: replaces the scene's frame timer.
        ASSERT_NE(SetTimer(window, 1, 10, [](HWND, UINT, UINT_PTR, DWORD) WINAPI { ++ticks; }), 0u);
        if (!c.timerRecorded) renderTarget.timerId = 0;

        DestroyRenderContext(window);
        EXPECT_EQ(wglGetCurrentContext(), nullptr);
        EXPECT_FALSE(wglMakeCurrent(deviceContext, renderContext)) << "deleted context bound";
        wglMakeCurrent(nullptr, nullptr);
        // A private device context stays the window's for its whole life, whatever ReleaseDC is
        // told; a shared one is handed back, and may be handed back only once.
        if (!(c.classStyle & CS_OWNDC)) {
            EXPECT_EQ(ReleaseDC(window, deviceContext), 0);
        }

        PumpUntil([] { return ticks >= 3; }, c.timerRecorded ? 500 : 10000);
        if (c.timerRecorded) {
            EXPECT_EQ(ticks, 0) << "the recorded timer survived";
        } else {
            EXPECT_GE(ticks, 3) << "a timer was killed although none was recorded";
        }
        KillTimer(window, 1);
        DestroyWindow(window);
    }
}

// A window that already has another pixel format cannot be given a second one: the user is told in
// the "Error" box, with no owner, and the scene does not start. (The box is modal; a second
// thread reads and dismisses it, as the user would.)
TEST(RenderContext, AWindowWithAnotherPixelFormatGetsTheSetPixelFormatBox) {
    HWND window = CreateTestWindow(CS_OWNDC);
    ASSERT_NE(window, nullptr);
    HDC deviceContext = GetDC(window);
    PIXELFORMATDESCRIPTOR wanted = {};
    wanted.nSize = sizeof wanted;
    wanted.nVersion = 1;
    wanted.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    wanted.iPixelType = PFD_TYPE_RGBA;
    wanted.cColorBits = 32;
    const int chosen = ChoosePixelFormat(deviceContext, &wanted);
    ASSERT_GT(chosen, 0);
    PIXELFORMATDESCRIPTOR other = {};
    int otherFormat = 0;
    const int formats = DescribePixelFormat(deviceContext, 1, sizeof other, &other);
    for (int format = 1; format <= formats && !otherFormat; ++format) {
        DescribePixelFormat(deviceContext, format, sizeof other, &other);
        const DWORD usable = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
        if (format != chosen && (other.dwFlags & usable) == usable) otherFormat = format;
    }
    ASSERT_NE(otherFormat, 0) << "no second window format among " << formats;
    ASSERT_TRUE(SetPixelFormat(deviceContext, otherFormat, &other));

    std::atomic<bool> done{false};
    testsupport::SeenBox box;
    const DWORD self = GetCurrentThreadId();
    std::thread user([&] { box = testsupport::DismissBox(self, "Error", done); });
    const bool started = CreateRenderContext(window);
    done = true;
    user.join();

    EXPECT_FALSE(started);
    ASSERT_TRUE(box.found) << "no \"Error\" box";
    EXPECT_EQ(box.text, "SetPixelFormat() failed:  Cannot set format specified.");
    EXPECT_FALSE(box.owned);
    EXPECT_EQ(GetPixelFormat(deviceContext), otherFormat) << "the window keeps its first format";
    EXPECT_EQ(wglGetCurrentContext(), nullptr) << "no context was made";
    DestroyWindow(window);
}
