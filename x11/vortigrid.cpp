// vortigrid: the lattice as an X11 screen hack (Xlib + GLX).
//
// Flow of control:
//   main (x11/hack_main.cpp) -> RunHack(DrawLatticeFrame) -> ParseOptions (usage and exit 2 on anything it does not know)
//        -> OpenDisplay, glXQueryExtension (one line and exit 1 without a display or GLX)
//        -> AdoptWindow (-root, XSCREENSAVER_WINDOW, -window-id: someone else's window, drawn
//           with its own visual and never resized, moved or given input handling)
//           or OpenOwnWindow ("Vortigrid", -geometry, ends on Escape, q or its close button)
//        -> glXCreateContext, StartLattice (seed, the window's surface, which presents with
//           glXSwapBuffers, or glFinish on a single-buffered visual)
//        -> loop: HandleEvents (size changes re-fit, destruction ends with 1) -> the frame
//           function: DrawLatticeFrame -> DrawFrame (gl/lattice.cpp) -> Present
//           -> Wait for the next tick (-delay), woken at once by SIGTERM or SIGINT
//        -> until -frames are drawn, a signal, or the user ends the own window: exit 0.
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
#include <cstring>
#include <ctime>
#include <string>

#include "core/surface.h"
#include "x11/arguments.h"
#include "x11/hack.h"
#include "x11/lattice_module.h"

namespace {

const char kUsage[] =
    "usage: vortigrid [-root | -window-id ID | -geometry WxH+X+Y] [-display NAME]\n"
    "                 [-delay MICROSECONDS] [-seed N] [-frames N] [-fps] [-version]\n"
    "  -root           draw on the window in XSCREENSAVER_WINDOW, else on the root window\n"
    "  -window-id ID   draw on window ID (decimal or 0x hexadecimal)\n"
    "  -geometry G     size and place of its own window (default 1024x768)\n"
    "  -delay US       microseconds between frames (default 10000)\n"
    "  -seed N         the seed of the motion (default: from the clock)\n"
    "  -frames N       end after N frames\n"
    "  -fps            print the frame rate to standard error once a second\n"
    "Options may be written with two dashes as well.\n";

struct HackOptions {
    bool root = false;
    std::uint64_t windowId = 0;  // 0: none given
    const char* geometry = nullptr;
    const char* displayName = nullptr;
    std::uint64_t delay = 10000;  // microseconds: the shortest timer tick the Windows program gets
    bool seedGiven = false;
    std::uint64_t seed = 0;
    std::uint64_t frames = 0;  // 0: no end
    bool fps = false;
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
};

Hack hack;
volatile sig_atomic_t stopSignal = 0;
int lastXError = 0;

void Fail(const std::string& message) {
    std::fprintf(stderr, "vortigrid: %s\n", message.c_str());
    std::exit(1);
}

int Usage(const char* problem, const char* arg) {
    if (problem) std::fprintf(stderr, "vortigrid: %s: %s\n", problem, arg);
    std::fputs(kUsage, stderr);
    return 2;
}

// 0 when the options are sound, else the exit code to end with (usage printed).
int ParseOptions(int argc, char** argv, HackOptions* options, bool* version) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = OptionName(argv[i]);
        const bool takesValue = name == "window-id" || name == "geometry" || name == "delay" ||
                                name == "seed" || name == "frames" || name == "display";
        if (takesValue && i + 1 >= argc) return Usage("missing value after", argv[i]);
        const char* value = takesValue ? argv[++i] : nullptr;
        if (name == "root") {
            options->root = true;
        } else if (name == "window-id") {
            if (!ParseNumberOrHex(value, 0xFFFFFFFFu, &options->windowId) || options->windowId == 0)
                return Usage("not a window id", value);
        } else if (name == "geometry") {
            int x, y;
            unsigned w, h;
            if (XParseGeometry(value, &x, &y, &w, &h) == NoValue)
                return Usage("not a geometry", value);
            options->geometry = value;
        } else if (name == "display") {
            options->displayName = value;
        } else if (name == "delay") {
            if (!ParseNumber(value, 1000000000, &options->delay))
                return Usage("not a delay in microseconds", value);
        } else if (name == "seed") {
            if (!ParseNumber(value, 0xFFFFFFFFu, &options->seed))
                return Usage("not a seed (0 to 4294967295)", value);
            options->seedGiven = true;
        } else if (name == "frames") {
            if (!ParseNumber(value, UINT64_MAX, &options->frames) || options->frames == 0)
                return Usage("not a number of frames", value);
        } else if (name == "fps") {
            options->fps = true;
        } else if (name == "version") {
            *version = true;
        } else if (name == "help" || name == "h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else {
            return Usage("unknown option", argv[i]);
        }
    }
    if ((options->root ? 1 : 0) + (options->windowId ? 1 : 0) + (options->geometry ? 1 : 0) > 1)
        return Usage("choose one of", "-root, -window-id, -geometry");
    return 0;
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

// Handles what is queued; false when the hack is to end with 0 (the user closed its window).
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
            if (event.xdestroywindow.window == hack.window) hack.windowGone = true;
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

void CheckWindow() {
    if (hack.windowGone) Fail("the window " + WindowName(hack.window) + " has gone");
    if (lastXError == 0) return;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(hack.display, hack.window, &attributes))
        Fail("the window " + WindowName(hack.window) + " has gone");
    char text[80];
    XGetErrorText(hack.display, lastXError, text, sizeof text);
    Fail(std::string("the X server refused to draw: ") + text);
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
    bool version = false;
    if (const int status = ParseOptions(argc, argv, &options, &version)) return status;
    if (version) {
        std::printf("vortigrid %s\n", VORTIGRID_VERSION);
        return 0;
    }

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

    hack.display = OpenDisplay(options.displayName);
    if (!hack.display) {
        const char* name = options.displayName ? options.displayName : std::getenv("DISPLAY");
        Fail(std::string("cannot open display \"") + (name ? name : "") + "\"");
    }
    XSetErrorHandler(RecordXError);
    XSetIOErrorHandler(LoseDisplay);
    int errorBase = 0, eventBase = 0;
    if (!glXQueryExtension(hack.display, &errorBase, &eventBase))
        Fail(std::string("the X server of display \"") + DisplayString(hack.display) +
             "\" has no GLX (OpenGL) extension");

    XVisualInfo* visual = nullptr;
    if (options.windowId) {
        visual = AdoptWindow(static_cast<Window>(options.windowId));
    } else if (options.root) {
        const char* handed = std::getenv("XSCREENSAVER_WINDOW");
        std::uint64_t id = 0;
        if (handed && *handed && (!ParseNumberOrHex(handed, 0xFFFFFFFFu, &id) || id == 0))
            Fail(std::string("XSCREENSAVER_WINDOW does not name a window: \"") + handed + "\"");
        visual = AdoptWindow(id ? static_cast<Window>(id) : DefaultRootWindow(hack.display));
    } else {
        visual = OpenOwnWindow(options.geometry);
    }

    hack.context = glXCreateContext(hack.display, visual, nullptr, True);
    if (!hack.context || !glXMakeCurrent(hack.display, hack.window, hack.context))
        Fail("cannot make an OpenGL context current on window " + WindowName(hack.window));
    XFree(visual);
    hack.surface = {hack.width, hack.height, Present};
    StartLattice(options.seedGiven ? static_cast<std::uint32_t>(options.seed) : SeedFromClock(),
                 hack.surface);

    std::uint64_t deadline = NowMicroseconds();
    std::uint64_t rateStart = deadline, rateFrames = 0;
    bool running = true;
    while (running && !stopSignal) {
        if (!HandleEvents()) break;
        CheckWindow();
        RefitLattice(hack.width, hack.height);
        drawFrame();
        XSync(hack.display, False);
        CheckWindow();
        if (options.frames && latticeModule.frames >= options.frames) break;

        const std::uint64_t now = NowMicroseconds();
        ++rateFrames;
        if (options.fps && now - rateStart >= 1000000) {
            std::fprintf(stderr, "vortigrid: %.2f frames per second (%llu frames)\n",
                         rateFrames * 1e6 / (now - rateStart),
                         static_cast<unsigned long long>(latticeModule.frames));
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
    if (hack.ownWindow) XDestroyWindow(hack.display, hack.window);
    XCloseDisplay(hack.display);
    return 0;
}
