// test_window WIDTHxHEIGHT: makes a window as a daemon makes one for its module, at the top left,
// prints its id in hexadecimal once it is mapped, and keeps it until it is ended. For tests in
// shell scripts and Python that hand a window to the hack by -window-id or XSCREENSAVER_WINDOW.
// test_window --lit ID: exit 0 when the window shows anything but black (the hack has drawn into
// it), 1 when it is all black, 2 when there is no such window.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "daemon_window.h"

namespace {

int noWindow = 0;
int RecordError(Display*, XErrorEvent*) {
    noWindow = 1;
    return 0;
}

int LitStatus(Display* display, Window window) {
    XSetErrorHandler(RecordError);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || noWindow) return 2;
    XImage* image =
        XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) return 2;
    int status = 1;  // all black until a lit pixel is found
    for (int y = 0; y < attributes.height && status; ++y)
        for (int x = 0; x < attributes.width && status; ++x)
            if (XGetPixel(image, x, y) & (image->red_mask | image->green_mask | image->blue_mask))
                status = 0;
    XDestroyImage(image);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned width = 0, height = 0;
    const bool lit = argc == 3 && std::strcmp(argv[1], "--lit") == 0;
    if (!lit &&
        (argc != 2 || std::sscanf(argv[1], "%ux%u", &width, &height) != 2 || !width || !height)) {
        std::fprintf(stderr, "usage: test_window WIDTHxHEIGHT | test_window --lit ID\n");
        return 2;
    }
    // A busy X server may refuse a connection for a moment (EAGAIN): tried again, briefly.
    Display* display = nullptr;
    for (int attempt = 0; attempt < 50 && !display; ++attempt) {
        if (attempt) usleep(20000);
        display = XOpenDisplay(nullptr);
    }
    if (!display) {
        std::fprintf(stderr, "test_window: cannot open the display\n");
        return 2;
    }
    if (lit) {
        const int status =
            LitStatus(display, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
        XCloseDisplay(display);
        return status;
    }
    const Window window = linuxtest::MakeDaemonWindow(display, 0, 0, width, height);
    std::printf("0x%lx\n", window);
    std::fflush(stdout);
    // The window lives as long as the connection: wait for events until the test ends us.
    for (XEvent event;;) XNextEvent(display, &event);
}
