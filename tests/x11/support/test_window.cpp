// test_window WIDTHxHEIGHT: makes a window as a daemon makes one for its module, at the top left,
// prints its id in hexadecimal once it is mapped, and keeps it until it is ended. For tests in
// shell scripts that hand a window to the hack by -window-id.
#include <X11/Xlib.h>

#include <cstdio>

#include "daemon_window.h"

int main(int argc, char** argv) {
    unsigned width = 0, height = 0;
    if (argc != 2 || std::sscanf(argv[1], "%ux%u", &width, &height) != 2 || !width || !height) {
        std::fprintf(stderr, "usage: test_window WIDTHxHEIGHT\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "test_window: cannot open the display\n");
        return 1;
    }
    const Window window = linuxtest::MakeDaemonWindow(display, 0, 0, width, height);
    std::printf("0x%lx\n", window);
    std::fflush(stdout);
    // The window lives as long as the connection: wait for events until the test ends us.
    for (XEvent event;;) XNextEvent(display, &event);
}
