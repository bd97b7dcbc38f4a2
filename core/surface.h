// The seam between the portable scene and a platform: the area frames are drawn in and how a
// finished frame reaches the screen. Each front end fills one in: the saver's window presents with
// SwapBuffers, the X11 hack's with glXSwapBuffers, the offscreen renderer only finishes the frame,
// and the page marks the frame it hands to the browser, which shows the canvas when the page's
// animation-frame callback returns.
#pragma once

struct DrawingSurface {
    int width = 0;  // the drawing area, in pixels
    int height = 0;
    void (*present)(DrawingSurface& surface) = nullptr;
};

// Hands a finished frame to the platform. A surface without a present function shows nothing.
inline void PresentFrame(DrawingSurface& surface) {
    if (surface.present) surface.present(surface);
}
