// The Linux build's stand-in for GDI's SwapBuffers: the offscreen Mesa surface has a single
// buffer, so presenting means finishing the frame. Counts presents for the tests.
#include "scene/platform.h"

int nativePresentCount = 0;

int SwapBuffers(HDC) {
    glFinish();
    ++nativePresentCount;
    return 1;
}
