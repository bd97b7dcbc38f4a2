// vortigrid: the lattice as an X11 screen hack (Xlib + GLX).
//
// Flow of control:
//   main (x11/hack_main.cpp) -> RunHack(DrawLatticeFrame)
//        -> ParseOptions (linux_common/options.h; usage and exit 2 on anything it does not know)
//        -> OpenDisplay, glXQueryExtension (one line and exit 1 without a display or GLX)
//        -> AdoptWindow (-window-id, else -root: XSCREENSAVER_WINDOW or the root; someone else's
//           window, drawn with its own visual and never resized, moved or given input handling)
//           or OpenOwnWindow ("Vortigrid", -geometry, ends on Escape, q or its close button)
//        -> glXCreateContext, LoadRateFont (-fps; x11/rate_label.cpp), StartLattice (seed, the
//           window's surface, which presents with glXSwapBuffers, or glFinish on a
//           single-buffered visual)
//        -> loop: HandleEvents (size changes re-fit) -> the frame function: DrawLatticeFrame
//           -> DrawFrame (gl/lattice.cpp) -> Present (DrawRateLabel over the frame with -fps,
//           then the swap)
//           -> Wait for the next tick (-delay), woken at once by SIGTERM or SIGINT
//        -> until -frames are drawn, a signal, the window's owner destroys it, or the user ends
//           the own window: exit 0.
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/surface.h"
#include "core/clock_seed.h"
#include "linux_common/lattice_module.h"
#include "linux_common/options.h"
#include "x11/hack.h"
#include "x11/rate_label.h"

namespace {

// Reads a geometry as Xlib does; the window is placed by it later (OpenOwnWindow).
bool ReadGeometry(const char* text, OptionValue*) {
    int x, y;
    unsigned w, h;
    return XParseGeometry(text, &x, &y, &w, &h) != NoValue;
}

// Each option once: listed in the table below and read through its constant.
const OptionSpec kRoot = {
    "root",
    OptionKind::Flag,
    0,
    0,
    nullptr,
    "  -root           draw on the window in XSCREENSAVER_WINDOW, else on the root window\n"};
const OptionSpec kWindowId = {
    "window-id",
    OptionKind::NumberOrHex,
    1,
    0xFFFFFFFFu,
    "not a window id",
    "  -window-id ID   draw on window ID (decimal or 0x hexadecimal); wins over -root\n"};
const OptionSpec kGeometry = {
    "geometry",
    OptionKind::Custom,
    0,
    0,
    "not a geometry",
    "  -geometry G     size and place of its own window (default 1024x768); not with the two\n"
    "                  above\n",
    ReadGeometry};
const OptionSpec kDisplay = {"display", OptionKind::Text,
                             0,         0,
                             nullptr,   "  -display NAME   the X display (default: DISPLAY)\n"};
// 0 included: as fast as the display takes frames.
const OptionSpec kDelay = {"delay",
                           OptionKind::Number,
                           0,
                           1000000000,
                           "not a delay in microseconds",
                           "  -delay US       microseconds between frames (default 10000)\n"};
const OptionSpec kSeed =
    SeedOption("  -seed N         the seed of the motion (default: from the clock)\n");
const OptionSpec kFrames = FrameCountOption("  -frames N       end after N frames\n");
const OptionSpec kFps = {
    "fps",
    OptionKind::Flag,
    0,
    0,
    nullptr,
    "  -fps            show the frame rate in the picture's lower left corner, and print it to\n"
    "                  standard error once a second\n"};
const OptionSpec kPrintFps =
    PrintFpsOption("  -print-fps      only print the frame rate to standard error once a second\n");

const CommandLine kCommandLine = {
    "vortigrid",
    "-",
    18,
    "usage: vortigrid [-root] [-window-id ID | -geometry WxH+X+Y] [-display NAME]\n"
    "                 [-delay MICROSECONDS] [-seed N] [-frames N] [-fps | -print-fps]\n"
    "       vortigrid -version | -help\n",
    {kRoot, kWindowId, kGeometry, kDisplay, kDelay, kSeed, kFrames, kFps, kPrintFps}};

struct HackOptions {
    bool root = false;
    std::uint64_t windowId = 0;  // 0: none given
    std::string geometry;        // empty: none given
    bool displayGiven = false;
    std::string displayName;
    std::uint64_t delay = 10000;  // microseconds: the shortest timer tick the Windows program gets
    bool seedGiven = false;
    std::uint64_t seed = 0;
    std::uint64_t frames = 0;  // 0: no end
    bool printRate = false;    // -fps or -print-fps
    bool drawRate = false;     // -fps
};

// The one state record of the hack: the display, the window and how it is drawn.
struct Hack {
    Display* display = nullptr;
    Window window = 0;
    bool ownWindow = false;
    Atom deleteWindow = 0;
    GLXContext context = nullptr;
    DrawingSurface surface;  // its size follows the window
    bool doubleBuffered = true;
    int width = 0, height = 0;
    bool windowGone = false;
    RateLabel rateLabel;  // -fps
};

Hack hack;
volatile sig_atomic_t stopSignal = 0;
int lastXError = 0;

void Fail(const std::string& message) {
    std::fprintf(stderr, "vortigrid: %s\n", message.c_str());
    std::exit(1);
}

// -1 when the options are sound, else the exit code to end with (its output printed).
int ParseOptions(int argc, char** argv, HackOptions* options) {
    ParsedOptions parsed;
    if (const int status = ParseCommandLine(kCommandLine, argc, argv, &parsed); status >= 0)
        return status;
    options->root = parsed.Given(kRoot);
    options->windowId = parsed.Number(kWindowId);
    options->geometry = parsed.Text(kGeometry);
    options->displayGiven = parsed.Given(kDisplay);
    options->displayName = parsed.Text(kDisplay);
    if (parsed.Given(kDelay)) options->delay = parsed.Number(kDelay);
    options->seedGiven = parsed.Given(kSeed);
    options->seed = parsed.Number(kSeed);
    options->frames = parsed.Number(kFrames);
    options->drawRate = parsed.Given(kFps);
    options->printRate = options->drawRate || parsed.Given(kPrintFps);
    // A daemon's settings app starts its preview as "-root -window-id ID": the named window is
    // where the caller wants the drawing. Only an own window's geometry makes no sense with them.
    if (!options->geometry.empty() && (options->root || options->windowId))
        return UsageError(kCommandLine, "-geometry is for the program's own window; not with",
                          "-root, -window-id");
    return -1;
}

// Errors arrive asynchronously, mostly once the window has gone; they are looked at after each
// frame rather than ending the program from inside Xlib.
int RecordXError(Display*, XErrorEvent* error) {
    lastXError = error->error_code;
    return 0;
}

int LoseDisplay(Display*) {
    std::fprintf(stderr, "vortigrid: lost the connection to the X server\n");
    _exit(1);
}

void OnStopSignal(int signal) { stopSignal = signal; }

std::string WindowName(Window window) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(window));
    return text;
}

void Present(DrawingSurface&) {
    DrawRateLabel(hack.rateLabel, hack.width, hack.height);
    if (hack.doubleBuffered)
        glXSwapBuffers(hack.display, hack.window);
    else
        glFinish();
}

// A window from the daemon, a settings dialog or the root: its visual decides the pixel format.
XVisualInfo* AdoptWindow(Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(hack.display, window, &attributes))
        Fail("there is no window " + WindowName(window) + " on this display");
    hack.window = window;
    hack.width = attributes.width;
    hack.height = attributes.height;
    // Only to learn of size changes and destruction; its input stays its owner's.
    XSelectInput(hack.display, window, StructureNotifyMask);
    XVisualInfo wanted = {};
    wanted.visualid = XVisualIDFromVisual(attributes.visual);
    wanted.screen = XScreenNumberOfScreen(attributes.screen);
    int count = 0;
    XVisualInfo* visual =
        XGetVisualInfo(hack.display, VisualIDMask | VisualScreenMask, &wanted, &count);
    int useGl = 0, rgba = 0, doubleBuffer = 0;
    if (!visual || glXGetConfig(hack.display, visual, GLX_USE_GL, &useGl) != 0 || !useGl ||
        glXGetConfig(hack.display, visual, GLX_RGBA, &rgba) != 0 || !rgba)
        Fail("the visual of window " + WindowName(window) + " does not support OpenGL (RGBA)");
    glXGetConfig(hack.display, visual, GLX_DOUBLEBUFFER, &doubleBuffer);
    hack.doubleBuffered = doubleBuffer != 0;
    return visual;
}

XVisualInfo* OpenOwnWindow(const char* geometry) {
    const int screen = DefaultScreen(hack.display);
    int attributes[] = {
        GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
    XVisualInfo* visual = glXChooseVisual(hack.display, screen, attributes);
    if (!visual) Fail("no double-buffered RGBA OpenGL visual on this display");
    int x = 0, y = 0;
    unsigned width = 1024, height = 768;
    const int given = geometry ? XParseGeometry(geometry, &x, &y, &width, &height) : 0;
    if (given & XNegative) x += DisplayWidth(hack.display, screen) - static_cast<int>(width);
    if (given & YNegative) y += DisplayHeight(hack.display, screen) - static_cast<int>(height);

    const Window root = RootWindow(hack.display, screen);
    XSetWindowAttributes set = {};
    set.colormap = XCreateColormap(hack.display, root, visual->visual, AllocNone);
    set.background_pixel = BlackPixel(hack.display, screen);
    set.border_pixel = 0;
    set.event_mask = StructureNotifyMask | KeyPressMask;
    hack.window =
        XCreateWindow(hack.display, root, x, y, width, height, 0, visual->depth, InputOutput,
                      visual->visual, CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &set);
    hack.ownWindow = true;
    hack.width = static_cast<int>(width);
    hack.height = static_cast<int>(height);

    XStoreName(hack.display, hack.window, "Vortigrid");
    XClassHint classHint = {const_cast<char*>("vortigrid"), const_cast<char*>("Vortigrid")};
    XSetClassHint(hack.display, hack.window, &classHint);
    XSizeHints hints = {};
    hints.flags = (given & (XValue | YValue)) ? USPosition | USSize : PSize;
    hints.x = x;
    hints.y = y;
    hints.width = hack.width;
    hints.height = hack.height;
    XSetWMNormalHints(hack.display, hack.window, &hints);
    hack.deleteWindow = XInternAtom(hack.display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(hack.display, hack.window, &hack.deleteWindow, 1);
    XMapWindow(hack.display, hack.window);
    return visual;
}

// Handles what is queued; false when the hack is to end with 0 (the user closed its window, or
// the window's owner destroyed it).
bool HandleEvents() {
    while (XPending(hack.display)) {
        XEvent event;
        XNextEvent(hack.display, &event);
        switch (event.type) {
        case ConfigureNotify:
            if (event.xconfigure.window == hack.window) {
                hack.width = event.xconfigure.width;
                hack.height = event.xconfigure.height;
            }
            break;
        case DestroyNotify:
            // Its owner is done with it: ended now, not after the rest of the wait.
            if (event.xdestroywindow.window == hack.window) {
                hack.windowGone = true;
                return false;
            }
            break;
        case KeyPress: {
            const KeySym key = XLookupKeysym(&event.xkey, 0);
            if (key == XK_Escape || key == XK_q || key == XK_Q) return false;
            break;
        }
        case ClientMessage:
            if (static_cast<Atom>(event.xclient.data.l[0]) == hack.deleteWindow) return false;
            break;
        }
    }
    return true;
}

// False when the window has gone: its owner destroyed it (a daemon unblanking, a settings app
// changing its preview), which is how a screen hack is normally ended. A refused drawing into a
// window that is still there is a fault.
bool CheckWindow() {
    if (hack.windowGone) return false;
    if (lastXError == 0) return true;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(hack.display, hack.window, &attributes)) {
        hack.windowGone = true;
        return false;
    }
    char text[80];
    XGetErrorText(hack.display, lastXError, text, sizeof text);
    Fail(std::string("the X server refused to draw: ") + text);
    return false;
}

// An X server that is busy accepting other clients can refuse a connection for a moment
// (EAGAIN); a daemon starts its module once, so that is retried briefly. No server at all fails
// at once.
Display* OpenDisplay(const char* name) {
    for (int attempt = 0;; ++attempt) {
        errno = 0;
        if (Display* display = XOpenDisplay(name)) return display;
        if (errno != EAGAIN || attempt == 50) return nullptr;
        usleep(20000);
    }
}

std::uint64_t NowMicroseconds() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Waits until the deadline, handling X events meanwhile; false when the hack is to end. The stop
// signals are blocked but for this wait, so that one arriving while a frame is drawn ends the
// next wait at once instead of being lost between a check and the sleep.
bool WaitUntil(std::uint64_t deadline, const sigset_t& waitMask) {
    for (;;) {
        if (!HandleEvents()) return false;
        const std::uint64_t now = NowMicroseconds();
        const std::uint64_t left = deadline > now ? deadline - now : 0;
        pollfd connection = {ConnectionNumber(hack.display), POLLIN, 0};
        const timespec timeout = {static_cast<time_t>(left / 1000000),
                                  static_cast<long>(left % 1000000 * 1000)};
        const int ready = ppoll(&connection, 1, &timeout, &waitMask);
        if (stopSignal) return false;
        if (ready == 0) return true;
        if (ready > 0 && (connection.revents & (POLLERR | POLLHUP))) LoseDisplay(hack.display);
    }
}

}  // namespace

int RunHack(int argc, char** argv, void (*drawFrame)()) {
    HackOptions options;
    if (const int status = ParseOptions(argc, argv, &options); status >= 0) return status;

    sigset_t stopSignals, waitMask;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGINT);
    struct sigaction onStop = {};
    onStop.sa_handler = OnStopSignal;
    sigaction(SIGTERM, &onStop, nullptr);
    sigaction(SIGINT, &onStop, nullptr);

    const char* displayName = options.displayGiven ? options.displayName.c_str() : nullptr;
    hack.display = OpenDisplay(displayName);
    if (!hack.display) {
        const char* name = displayName ? displayName : std::getenv("DISPLAY");
        Fail(std::string("cannot open display \"") + (name ? name : "") + "\"");
    }
    XSetErrorHandler(RecordXError);
    XSetIOErrorHandler(LoseDisplay);
    int errorBase = 0, eventBase = 0;
    if (!glXQueryExtension(hack.display, &errorBase, &eventBase))
        Fail(std::string("the X server of display \"") + DisplayString(hack.display) +
             "\" has no GLX (OpenGL) extension");

    XVisualInfo* visual = nullptr;
    if (options.windowId) {  // over -root and XSCREENSAVER_WINDOW: see ParseOptions
        visual = AdoptWindow(static_cast<Window>(options.windowId));
    } else if (options.root) {
        const char* handed = std::getenv("XSCREENSAVER_WINDOW");
        std::uint64_t id = 0;
        if (handed && *handed && !ParseNumberOrHex(handed, 1, 0xFFFFFFFFu, &id))
            Fail(std::string("XSCREENSAVER_WINDOW does not name a window: \"") + handed + "\"");
        visual = AdoptWindow(id ? static_cast<Window>(id) : DefaultRootWindow(hack.display));
    } else {
        visual = OpenOwnWindow(options.geometry.empty() ? nullptr : options.geometry.c_str());
    }

    hack.context = glXCreateContext(hack.display, visual, nullptr, True);
    if (!hack.context || !glXMakeCurrent(hack.display, hack.window, hack.context))
        Fail("cannot make an OpenGL context current on window " + WindowName(hack.window));
    XFree(visual);
    if (options.drawRate) LoadRateFont(hack.display, &hack.rateLabel);
    hack.surface = {hack.width, hack.height, Present};
    StartLattice(options.seedGiven ? static_cast<std::uint32_t>(options.seed) : SeedFromClock(),
                 hack.surface);

    std::uint64_t deadline = NowMicroseconds();
    std::uint64_t rateStart = deadline, rateFrames = 0;
    bool running = true;
    while (running && !stopSignal) {
        if (!HandleEvents() || !CheckWindow()) break;
        RefitLattice(hack.width, hack.height);
        drawFrame();
        XSync(hack.display, False);
        if (!HandleEvents() || !CheckWindow()) break;
        if (options.frames && latticeModule.frames >= options.frames) break;

        const std::uint64_t now = NowMicroseconds();
        ++rateFrames;
        if (options.printRate && now - rateStart >= 1000000) {
            const double rate = rateFrames * 1e6 / (now - rateStart);
            std::fprintf(stderr, "vortigrid: %.2f frames per second (%llu frames)\n", rate,
                         static_cast<unsigned long long>(latticeModule.frames));
            if (options.drawRate) SetRateText(&hack.rateLabel, rate);
            rateStart = now;
            rateFrames = 0;
        }
        // A fixed pace, as a timer gives: a late frame moves the next tick, never piles up.
        deadline += options.delay;
        if (deadline < now) deadline = now;
        running = WaitUntil(deadline, waitMask);
    }

    glXMakeCurrent(hack.display, None, nullptr);
    glXDestroyContext(hack.display, hack.context);
    if (hack.ownWindow && !hack.windowGone) XDestroyWindow(hack.display, hack.window);
    XCloseDisplay(hack.display);
    return 0;
}
