// The window the Linux tests hand to the screen hack.
#pragma once

#include <X11/Xlib.h>

namespace linuxtest {

// A window as a daemon makes one for its module: the default visual, black, mapped, with only
// structure events selected here (so that any input selection on it would be the hack's).
// Returns once it is mapped.
inline Window MakeDaemonWindow(Display* display, int x, int y, unsigned width, unsigned height) {
    const int screen = DefaultScreen(display);
    const Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), x, y, width, height, 0,
                            BlackPixel(display, screen), BlackPixel(display, screen));
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    XEvent event;
    do XWindowEvent(display, window, StructureNotifyMask, &event);
    while (event.type != MapNotify);
    return window;
}

}  // namespace linuxtest
