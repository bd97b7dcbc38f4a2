// The Linux build's stand-in for GDI's SwapBuffers: a front end's surface presents the frame its
// own way; the offscreen Mesa surface has a single buffer, so there presenting means finishing
// the frame. Counts presents for the tests.
#include "scene/platform.h"

int nativePresentCount = 0;

int SwapBuffers(HDC deviceContext) {
    if (deviceContext && deviceContext->present)
        deviceContext->present(deviceContext);
    else
        glFinish();
    ++nativePresentCount;
    return 1;
}
