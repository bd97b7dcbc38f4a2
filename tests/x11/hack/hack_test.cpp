// The screen hack as a daemon runs it, on a private Xvfb with GLX: windows made here are handed
// over as a daemon hands its own, and their pixels read back with XGetImage once it has ended.
// The window keeps what was drawn last into it after the program that drew it has ended.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "daemon_window.h"
#include "frame_comparison.h"
#include "picture_files.h"

namespace {

using namespace std::chrono_literals;
using linuxtest::ChildProcess;
using linuxtest::Environment;
using linuxtest::Finished;
using linuxtest::MakeDaemonWindow;
using linuxtest::TemporaryFolder;

// The list is taken by value, so putting the program's path in front leaves the caller's arguments
// as they were.
std::vector<std::string> Hack(std::vector<std::string> args) {
    args.insert(args.begin(), VORTIGRID_HACK_PATH);
    return args;
}

// The expected error messages are built with this text too, so its form matters: lower case, no
// padding, as in 0x200001.
std::string Hex(Window window) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

// An X error in a test (a capture of a window that is gone, say) fails that test rather than
// ending the whole program, which would leave its hack running.
int testXError = 0;
// Xlib's own handler would exit the process. ADD_FAILURE is not fatal, so the test goes on after
// this returns; Xlib ignores the returned value.
int RecordTestXError(Display*, XErrorEvent* error) {
    testXError = error->error_code;
    ADD_FAILURE() << "X error " << static_cast<int>(error->error_code) << " (request "
                  << static_cast<int>(error->request_code) << ")";
    return 0;
}

class XDisplay {
public:
    // A busy X server may refuse a connection for a moment (EAGAIN): tried again, briefly.
    XDisplay() {
        // Up to 50 attempts with a 20 ms pause before each but the first, so about one second in
        // all. If none succeeds display_ stays null, which is why each test checks get() before it
        // uses the connection.
        for (int attempt = 0; attempt < 50 && !display_; ++attempt) {
            if (attempt) std::this_thread::sleep_for(20ms);
            display_ = XOpenDisplay(nullptr);
        }
        // Xlib keeps one error handler for the whole process, not one per connection, so this also
        // covers any other display open here.
        XSetErrorHandler(RecordTestXError);
    }
    ~XDisplay() {
        if (display_) XCloseDisplay(display_);
    }
    // A copy would close the same connection a second time in its destructor.
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;
    Display* get() const { return display_; }

private:
    Display* display_ = nullptr;
};

// The window's pixels as RGBA (alpha 0), rows top down, whatever the visual's channel order.
linuxtest::Rgba Capture(Display* display, Window window) {
    // The size is asked of the server on every call, so a window that has been resized is captured
    // at its present size.
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    linuxtest::Rgba picture;
    picture.width = attributes.width;
    picture.height = attributes.height;
    XImage* image =
        XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    // The picture then has a size but no pixels: ExpectShowsFrame stops at its size check, and
    // WaitForDrawing sees nothing drawn and tries again.
    if (!image) return picture;
    auto channel = [](unsigned long pixel, unsigned long mask) {
        // Shifts the mask down until its lowest bit is set, and the pixel by as much. With mask
        // 0xff00 and pixel 0x123456 the shift is 8, the mask becomes 0xff and the result is 0x34.
        // A zero mask skips the loop and gives 0.
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<std::uint8_t>((pixel >> shift) & mask);
    };
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            std::uint8_t* p =
                &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 4];
            p[0] = channel(pixel, image->red_mask);
            p[1] = channel(pixel, image->green_mask);
            p[2] = channel(pixel, image->blue_mask);
            // WaitForDrawing takes any byte that is not zero for something drawn, so a filled
            // alpha would make a black window look drawn.
            p[3] = 0;
        }
    // Frees the pixel data together with the image structure.
    XDestroyImage(image);
    return picture;
}

// Runs the separate renderer program and reads back the PNG it wrote. Failures here are recorded
// without stopping, so the caller must check the size of the returned picture before using it.
linuxtest::Rgba Rendered(const TemporaryFolder& folder, int seed, int frame, int width,
                         int height) {
    const std::string path = folder / "reference.png";
    const Finished done = linuxtest::Run(
        {VORTIGRID_RENDER_PATH, "--seed", std::to_string(seed), "--frame", std::to_string(frame),
         "--size", std::to_string(width) + "x" + std::to_string(height), "-o", path});
    EXPECT_EQ(done.code, 0) << done.err;
    linuxtest::Rgba picture;
    EXPECT_TRUE(linuxtest::ReadPng(path, &picture));
    return picture;
}

// What the window shows is the renderer's frame at the window's size, but for the allowance the
// Windows and offscreen frames get (lines one pixel over, at most 0.1 % of the area).
void ExpectShowsFrame(Display* display, Window window, int seed, int frame) {
    // Compares what the window holds now, so the hack must have ended or a later frame could
    // replace the one asked for.
    TemporaryFolder folder;
    const linuxtest::Rgba shown = Capture(display, window);
    // The reference is rendered at the captured size, not at one the test passes in; after a
    // resize this demands a frame that fills the new area.
    const linuxtest::Rgba expected = Rendered(folder, seed, frame, shown.width, shown.height);
    // One width and height describe both pictures below, so their sizes must match first. A failed
    // ASSERT leaves only this function; the calling test carries on.
    ASSERT_EQ(shown.pixels.size(), expected.pixels.size());
    const Comparison result = Compare(shown.pixels, expected.pixels, shown.width, shown.height);
    std::printf("%dx%d: %d of %d pixels differ (%d unpaired), %d lit\n", shown.width, shown.height,
                result.differing, shown.width * shown.height, result.unpaired, result.lit);
    // Two black pictures would agree perfectly, so a share of the area must be lit: at 176x132,
    // more than 23232 / 20 = 1161 pixels.
    EXPECT_GT(result.lit, shown.width * shown.height / 20) << "a nearly empty frame";
    EXPECT_EQ(result.unpaired, 0);
    EXPECT_LE(result.differing, ToleratedPixels(shown.width, shown.height));
}

// Waits until the window shows something other than black: the hack has drawn a frame.
bool WaitForDrawing(Display* display, Window window, ChildProcess& hack) {
    // Polls for up to 20 seconds. The window must be black beforehand, or the first capture would
    // already count as drawing.
    for (auto end = std::chrono::steady_clock::now() + 20s;
         std::chrono::steady_clock::now() < end;) {
        const linuxtest::Rgba shown = Capture(display, window);
        for (std::size_t p = 0; p < shown.pixels.size(); ++p)
            if (shown.pixels[p]) return true;
        // Asked after the capture, so a picture already in the window counts even if the hack has
        // ended since. A hack that ended without drawing fails at once instead of using up the 20
        // seconds.
        if (!hack.Running()) return false;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Each way of naming the window gets a new window and a complete run; the pixels are read only
// after the program has exited.
TEST(Hack, DrawsTheRenderersFrameIntoAHandedOverWindow) {
    XDisplay x;
    ASSERT_NE(x.get(), nullptr);
    struct Case {
        const char* name;
        std::vector<std::string> options;  // the window is put into each "{}"
        bool viaEnvironment;
    } cases[] = {
        {"-window-id hex", {"-window-id", "{}"}, false},
        {"--window-id decimal", {"--window-id", "{decimal}"}, false},
        {"-root and XSCREENSAVER_WINDOW", {"-root"}, true},
        {"--root and XSCREENSAVER_WINDOW", {"--root"}, true},
    };
    int seed = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeds 41 to 44, one per case, so a picture left over from an earlier case cannot pass
        // for the right one.
        ++seed;
        const Window window = MakeDaemonWindow(x.get(), 20, 30, 176, 132);
        std::vector<std::string> args = {"-seed", std::to_string(seed), "-frames", "37", "-delay",
                                         "0"};
        // For window 0x200001, "{}" becomes "0x200001" and "{decimal}" becomes "2097153"; other
        // options pass unchanged.
        for (const std::string& option : c.options)
            args.push_back(option == "{}"          ? Hex(window)
                           : option == "{decimal}" ? std::to_string(window)
                                                   : option);
        Environment environment;
        // The -root cases name the window nowhere else, so drawing into it proves that the
        // variable was read.
        if (c.viaEnvironment) environment["XSCREENSAVER_WINDOW"] = Hex(window);
        const Finished done = linuxtest::Run(Hack(args), environment);
        ASSERT_EQ(done.code, 0) << done.err;
        EXPECT_EQ(done.err, "");
        ExpectShowsFrame(x.get(), window, seed, 37);

        // Someone else's window: not moved, not resized, no input taken from its owner.
        XWindowAttributes attributes;
        XGetWindowAttributes(x.get(), window, &attributes);
        EXPECT_EQ(attributes.x, 20);
        EXPECT_EQ(attributes.y, 30);
        EXPECT_EQ(attributes.width, 176);
        EXPECT_EQ(attributes.height, 132);
        XDestroyWindow(x.get(), window);
        // Xlib buffers requests; this has the server carry out the destruction before the next
        // case starts.
        XSync(x.get(), False);
    }
}

// The settings app's preview: "--root --window-id ID", ID a child window of the app's own. The
// lattice goes into that child and nowhere else: not the app's window around it, not a window that
// XSCREENSAVER_WINDOW names, not the root. The root's capture holds all of them.
TEST(Hack, PreviewCommandLineDrawsIntoTheNamedChildWindowOnly) {
    XDisplay connection;
    ASSERT_NE(connection.get(), nullptr);
    Display* display = connection.get();
    const int screen = DefaultScreen(display);
    const unsigned long grey = 0x808080;  // the app's own background: the hack's black shows on it
    const Window app =
        XCreateSimpleWindow(display, RootWindow(display, screen), 100, 60, 300, 220, 0, grey, grey);
    XMapWindow(display, app);
    XSync(display, False);
    const Window decoy = MakeDaemonWindow(display, 500, 60, 120, 90);
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool decoy;  // XSCREENSAVER_WINDOW names another window, as inside a daemon's session
    } cases[] = {
        {"--root --window-id", {"--root", "--window-id"}, false},
        {"-root -window-id, XSCREENSAVER_WINDOW set", {"-root", "-window-id"}, true},
        {"-window-id -root", {"-window-id", "-root"}, true},
    };
    int seed = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++seed;
        const Window pane = MakeDaemonWindow(display, 0, 0, 176, 132);
        XReparentWindow(display, pane, app, 40, 30);
        XSync(display, False);
        const linuxtest::Rgba before = Capture(display, DefaultRootWindow(display));
        std::vector<std::string> args = c.options;
        // The id goes right after -window-id, wherever that stands.
        for (std::size_t i = 0; i < args.size(); ++i)
            if (args[i].find("window-id") != std::string::npos)
                args.insert(args.begin() + static_cast<long>(i) + 1, Hex(pane));
        args.insert(args.end(), {"-seed", std::to_string(seed), "-frames", "37", "-delay", "0"});
        Environment environment = {{"XSCREENSAVER_WINDOW", std::nullopt}};
        if (c.decoy) environment["XSCREENSAVER_WINDOW"] = Hex(decoy);
        const Finished done = linuxtest::Run(Hack(args), environment);
        ASSERT_EQ(done.code, 0) << done.err;
        EXPECT_EQ(done.err, "");
        ExpectShowsFrame(display, pane, seed, 37);

        const linuxtest::Rgba after = Capture(display, DefaultRootWindow(display));
        ASSERT_EQ(after.pixels.size(), before.pixels.size());
        int changedElsewhere = 0;
        for (int y = 0; y < after.height; ++y)
            for (int x = 0; x < after.width; ++x) {
                const bool inPane = x >= 140 && x < 140 + 176 && y >= 90 && y < 90 + 132;
                const std::size_t p = (static_cast<std::size_t>(y) * after.width + x) * 4;
                if (!inPane && std::memcmp(&after.pixels[p], &before.pixels[p], 3) != 0)
                    ++changedElsewhere;
            }
        EXPECT_EQ(changedElsewhere, 0) << "pixels outside the preview pane changed";
        XDestroyWindow(display, pane);
        XSync(display, False);
    }
    XDestroyWindow(display, decoy);
    XDestroyWindow(display, app);
    XSync(display, False);
}

// Standard error without the rate lines of -fps and -print-fps.
std::string WithoutRateLines(const std::string& err) {
    std::string others;
    for (std::size_t at = 0; at < err.size();) {
        std::size_t end = err.find('\n', at);
        end = end == std::string::npos ? err.size() : end + 1;
        const std::string line = err.substr(at, end - at);
        if (line.find(" frames per second (") == std::string::npos) others += line;
        at = end;
    }
    return others;
}

// "Show frame rate": -fps puts the rate on the picture, in the lower left corner, and leaves the
// rest of the frame as without it; -print-fps (what the benchmark and the soak use, to compare
// with a floor that draws no text) only prints it. Both print it once a second; 150 frames at
// 10 ms each last longer than that, so the label has been drawn by the last frame.
TEST(Hack, FpsShowsTheRateInTheCornerPrintFpsOnlyPrintsIt) {
    XDisplay connection;
    ASSERT_NE(connection.get(), nullptr);
    const int cornerWidth = 100, cornerHeight = 30;
    for (const char* option : {"-fps", "--print-fps"}) {
        SCOPED_TRACE(option);
        const bool label = std::string(option) == "-fps";
        const Window window = MakeDaemonWindow(connection.get(), 0, 0, 240, 180);
        const Finished done = linuxtest::Run(Hack({"-window-id", Hex(window), "-seed", "61",
                                                   "-frames", "150", "-delay", "10000", option}));
        ASSERT_EQ(done.code, 0) << done.err;
        EXPECT_NE(done.err.find("vortigrid: "), std::string::npos) << "no rate printed";
        EXPECT_EQ(WithoutRateLines(done.err), "");
        if (!label) {
            ExpectShowsFrame(connection.get(), window, 61, 150);
        } else {
            TemporaryFolder folder;
            linuxtest::Rgba shown = Capture(connection.get(), window);
            linuxtest::Rgba expected = Rendered(folder, 61, 150, shown.width, shown.height);
            ASSERT_EQ(shown.pixels.size(), expected.pixels.size());
            int white = 0, whiteElsewhere = 0;
            for (int y = 0; y < shown.height; ++y)
                for (int x = 0; x < shown.width; ++x) {
                    const std::size_t p = (static_cast<std::size_t>(y) * shown.width + x) * 4;
                    const bool isWhite = shown.pixels[p] == 255 && shown.pixels[p + 1] == 255 &&
                                         shown.pixels[p + 2] == 255;
                    if (x < cornerWidth && y >= shown.height - cornerHeight) {
                        white += isWhite;
                        // The corner is compared no further: blanked in both.
                        std::memset(&shown.pixels[p], 0, 4);
                        std::memset(&expected.pixels[p], 0, 4);
                    } else {
                        whiteElsewhere += isWhite;
                    }
                }
            EXPECT_GT(white, 20) << "no text in the lower left corner";
            EXPECT_EQ(whiteElsewhere, 0);
            const Comparison rest =
                Compare(shown.pixels, expected.pixels, shown.width, shown.height);
            EXPECT_EQ(rest.unpaired, 0) << "the frame around the label is not the renderer's";
            EXPECT_LE(rest.differing, ToleratedPixels(shown.width, shown.height));
        }
        XDestroyWindow(connection.get(), window);
        XSync(connection.get(), False);
    }
}

// With the variable removed, -root has to mean the real root window. Its size is whatever the
// server has, which the comparison finds out by itself.
TEST(Hack, RootWithoutAHandedOverWindowDrawsOnTheRootWindow) {
    XDisplay x;
    ASSERT_NE(x.get(), nullptr);
    const Finished done =
        linuxtest::Run(Hack({"-root", "-seed", "3", "-frames", "12", "-delay", "0"}),
                       {{"XSCREENSAVER_WINDOW", std::nullopt}});
    ASSERT_EQ(done.code, 0) << done.err;
    ExpectShowsFrame(x.get(), DefaultRootWindow(x.get()), 3, 12);
}

TEST(Hack, WindowResizedWhileItRunsIsFilledAtItsNewSize) {
    XDisplay x;
    ASSERT_NE(x.get(), nullptr);
    const Window window = MakeDaemonWindow(x.get(), 0, 0, 120, 90);
    // 150 frames with 20 ms between them last about three seconds, which leaves time to resize
    // after the first frame and still draw many at the new size.
    ChildProcess hack(
        Hack({"-window-id", Hex(window), "-seed", "77", "-frames", "150", "-delay", "20000"}));
    ASSERT_TRUE(hack.started());
    // Resizing before the first frame would let the hack start at the new size, and nothing would
    // be tested.
    ASSERT_TRUE(WaitForDrawing(x.get(), window, hack)) << hack.Err();
    // Someone else's window: the hack asks for no input on it (this test itself selected only
    // structure events).
    XWindowAttributes attributes;
    XGetWindowAttributes(x.get(), window, &attributes);
    // all_event_masks joins the selections of all clients, so once this test's own structure
    // events are taken out, what remains was selected by the hack.
    EXPECT_EQ(attributes.all_event_masks & ~StructureNotifyMask, 0);
    XResizeWindow(x.get(), window, 240, 200);
    XSync(x.get(), False);
    EXPECT_TRUE(hack.Running()) << "the hack ended before the resize; the test proves nothing";
    ASSERT_EQ(hack.Wait(30s), 0) << hack.Err();
    ExpectShowsFrame(x.get(), window, 77, 150);
    XDestroyWindow(x.get(), window);
}

TEST(Hack, StopSignalEndsItAtOnceWithZero) {
    XDisplay x;
    ASSERT_NE(x.get(), nullptr);
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        const Window window = MakeDaemonWindow(x.get(), 0, 0, 64, 48);
        // A minute between frames: only a signal that cuts the wait short ends it within the half
        // minute allowed, however slowly a busy machine lets it wind down.
        ChildProcess hack(Hack({"-window-id", Hex(window), "-delay", "60000000"}));
        ASSERT_TRUE(hack.started());
        ASSERT_TRUE(WaitForDrawing(x.get(), window, hack)) << hack.Err();
        const auto sent = std::chrono::steady_clock::now();
        kill(hack.pid(), signal);
        const std::optional<int> code = hack.Wait(30s);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - sent);
        std::printf("ended %lld ms after the signal\n", static_cast<long long>(took.count()));
        EXPECT_EQ(code, std::optional<int>(0)) << hack.Err();
        EXPECT_LT(took.count(), 30000) << "the wait between frames was not interrupted";
        XDestroyWindow(x.get(), window);
        XSync(x.get(), False);
    }
}

// A daemon unblanking, or its settings app moving on to another preview, destroys the window it
// handed over: the normal end of a screen hack, silent and at once.
TEST(Hack, WindowDestroyedByItsOwnerEndsItWithZeroAndNothingSaid) {
    XDisplay x;
    ASSERT_NE(x.get(), nullptr);
    struct Case {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {
        // Five seconds between frames: only the destruction itself can end it in time.
        {"while it waits, -window-id", {"-window-id", "{}", "-delay", "5000000"}},
        {"while it draws, -window-id", {"-window-id", "{}", "-delay", "0"}},
        {"while it draws, -root", {"-root", "-delay", "0", "-fps"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Window window = MakeDaemonWindow(x.get(), 0, 0, 96, 72);
        std::vector<std::string> args;
        for (const std::string& option : c.options)
            args.push_back(option == "{}" ? Hex(window) : option);
        ChildProcess hack(Hack(args), {{"XSCREENSAVER_WINDOW", Hex(window)}});
        ASSERT_TRUE(hack.started());
        ASSERT_TRUE(WaitForDrawing(x.get(), window, hack)) << hack.Err();
        const auto destroyed = std::chrono::steady_clock::now();
        XDestroyWindow(x.get(), window);
        XSync(x.get(), False);
        EXPECT_EQ(hack.Wait(10s), std::optional<int>(0));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - destroyed);
        std::printf("ended %lld ms after the window was destroyed\n",
                    static_cast<long long>(took.count()));
        EXPECT_LT(took.count(), 1000);
        // -fps prints its rate lines there; nothing else may be.
        EXPECT_EQ(WithoutRateLines(hack.Err()), "");
    }
}

// The hack's own top-level window, found by its title.
Window FindOwnWindow(Display* display, ChildProcess& hack) {
    // Gives up when the hack ends or after 20 seconds, returning 0, which is no valid window; the
    // caller asserts on that.
    for (auto end = std::chrono::steady_clock::now() + 20s;
         std::chrono::steady_clock::now() < end && hack.Running();) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        // Lists direct children of the root only. That finds the window as long as no window
        // manager has put it inside a frame of its own.
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            XWindowAttributes attributes;
            // The title is checked before the attributes are asked for, so other windows cost one
            // request less. IsViewable makes the search go on until the window is really mapped.
            if (XFetchName(display, children[i], &name) && name &&
                std::string(name) == "Vortigrid" &&
                XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = children[i];
            // Xlib allocated the title, and it is freed whether or not it matched.
            if (name) XFree(name);
        }
        if (children) XFree(children);
        if (found) return found;
        std::this_thread::sleep_for(20ms);
    }
    return 0;
}

// Each case starts a new hack without a window id, checks the size of the window it makes, and
// asks it to end only after a frame has appeared.
TEST(Hack, OwnWindowEndsOnEscapeQOrItsCloseButton) {
    XDisplay x;
    ASSERT_NE(x.get(), nullptr);
    const Atom protocols = XInternAtom(x.get(), "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(x.get(), "WM_DELETE_WINDOW", False);
    struct Case {
        const char* name;
        std::vector<std::string> geometry;
        int width, height;
        KeySym key;  // NoSymbol: the close button (the window manager's WM_DELETE_WINDOW)
    } cases[] = {
        {"Escape, default size", {}, 1024, 768, XK_Escape},
        {"q", {"-geometry", "200x150+10+20"}, 200, 150, XK_q},
        {"close button", {"--geometry", "160x100"}, 160, 100, NoSymbol},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"-delay", "20000"};
        args.insert(args.end(), c.geometry.begin(), c.geometry.end());
        ChildProcess hack(Hack(args));
        ASSERT_TRUE(hack.started());
        const Window window = FindOwnWindow(x.get(), hack);
        ASSERT_NE(window, 0u) << hack.Err();
        XWindowAttributes attributes;
        XGetWindowAttributes(x.get(), window, &attributes);
        EXPECT_EQ(attributes.width, c.width);
        EXPECT_EQ(attributes.height, c.height);
        ASSERT_TRUE(WaitForDrawing(x.get(), window, hack)) << hack.Err();

        XEvent event = {};
        if (c.key != NoSymbol) {
            event.xkey.type = KeyPress;
            event.xkey.display = x.get();
            event.xkey.window = window;
            event.xkey.root = DefaultRootWindow(x.get());
            event.xkey.same_screen = True;
            // Key events carry a keycode, so the keysym is translated through the server's
            // keyboard map. The zeroed state means no modifier, so XK_q arrives as a small q.
            event.xkey.keycode = XKeysymToKeycode(x.get(), c.key);
            // Goes to clients that selected key presses on this window, so the hack must have
            // asked for them on its own window.
            XSendEvent(x.get(), window, True, KeyPressMask, &event);
        } else {
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(deleteWindow);
            event.xclient.data.l[1] = CurrentTime;
            // With an empty event mask the server delivers to the client that created the window,
            // whatever that client selected.
            XSendEvent(x.get(), window, False, NoEventMask, &event);
        }
        // Waiting for the process sends nothing to the server, so the event has to leave the
        // buffer here.
        XFlush(x.get());
        EXPECT_EQ(hack.Wait(10s), std::optional<int>(0)) << hack.Err();
    }
}

// The last case keeps the test's own working DISPLAY, so it fails as expected only if -display
// takes precedence over the variable.
TEST(Hack, WithoutADisplayOneLineAndExitOne) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        Environment environment;
    } cases[] = {
        {"DISPLAY unset", {"-root"}, {{"DISPLAY", std::nullopt}}},
        {"no server there", {"-frames", "1"}, {{"DISPLAY", ":59999"}}},
        {"-display", {"-display", ":59998", "-root"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Finished done = linuxtest::Run(Hack(c.args), c.environment, 20s);
        EXPECT_EQ(done.code, 1);
        EXPECT_EQ(linuxtest::LineCount(done.err), 1) << done.err;
        EXPECT_NE(done.err.find("vortigrid: cannot open display"), std::string::npos) << done.err;
    }
}

TEST(Hack, WindowThatDoesNotExistOneLineAndExitOne) {
    XDisplay x;
    ASSERT_NE(x.get(), nullptr);
    // A window made and destroyed again gives an id that was valid a moment ago but now names
    // nothing.
    const Window window = MakeDaemonWindow(x.get(), 0, 0, 32, 32);
    XDestroyWindow(x.get(), window);
    XSync(x.get(), False);
    for (const char* option : {"-window-id", "-root"}) {
        SCOPED_TRACE(option);
        std::vector<std::string> args = {option};
        if (std::string(option) == "-window-id") args.push_back(Hex(window));
        // The variable is set in both cases, though only -root depends on it; both ways must end
        // in the same message.
        const Finished done =
            linuxtest::Run(Hack(args), {{"XSCREENSAVER_WINDOW", Hex(window)}}, 20s);
        EXPECT_EQ(done.code, 1);
        EXPECT_EQ(done.err, "vortigrid: there is no window " + Hex(window) + " on this display\n");
    }
}

TEST(Hack, BadOptionsGiveUsageAndExitTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"-bogus"},
        {"-delay"},
        {"-delay", "fast"},
        {"-delay", "-5"},
        {"-frames", "0"},
        {"-seed", "4294967296"},
        {"-window-id", "window"},
        {"-window-id", "0x"},
        {"-window-id", "0"},
        {"-geometry", "big"},
        {"-geometry", "100x80", "-root"},
        {"-window-id", "0x200001", "--geometry", "100x80"},
        {"root"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const std::string& arg : args) shown += arg + " ";
        SCOPED_TRACE(shown);
        // No display either: options are judged before anything is opened.
        const Finished done = linuxtest::Run(Hack(args), {{"DISPLAY", std::nullopt}}, 20s);
        EXPECT_EQ(done.code, 2);
        EXPECT_NE(done.err.find("usage: vortigrid"), std::string::npos) << done.err;
    }
    const Finished version = linuxtest::Run(Hack({"--version"}), {{"DISPLAY", std::nullopt}});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, std::string("vortigrid ") + VORTIGRID_VERSION + "\n");
}

// Run alone on an X server started without GLX (see CMakeLists.txt).
TEST(HackWithoutGlx, OneLineAndExitOne) {
    // Tries both the root window and the hack's own window. DISPLAY is left alone, so the
    // connection succeeds and the missing GLX is what stops the run.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-root"}, std::vector<std::string>{"-frames", "1"}}) {
        SCOPED_TRACE(args[0]);
        const Finished done = linuxtest::Run(Hack(args), {}, 20s);
        EXPECT_EQ(done.code, 1);
        EXPECT_EQ(linuxtest::LineCount(done.err), 1) << done.err;
        EXPECT_NE(done.err.find("has no GLX"), std::string::npos) << done.err;
    }
}

}  // namespace
