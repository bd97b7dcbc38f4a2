// EGL on the compositor's display and the desktop OpenGL context the surfaces share.
#include "wayland/egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <string>
#include <vector>

#include "wayland/saver_state.h"

namespace {

// eglGetError also clears the error it returns, so this must run straight after the call that
// failed, and only once for each failure.
const char* EglErrorName() {
    switch (eglGetError()) {
    case EGL_NOT_INITIALIZED:
        return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ALLOC:
        return "EGL_BAD_ALLOC";
    case EGL_BAD_CONFIG:
        return "EGL_BAD_CONFIG";
    case EGL_BAD_DISPLAY:
        return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH:
        return "EGL_BAD_MATCH";
    case EGL_BAD_PARAMETER:
        return "EGL_BAD_PARAMETER";
    case EGL_BAD_ATTRIBUTE:
        return "EGL_BAD_ATTRIBUTE";
    default:
        return "an EGL error";
    }
}

}  // namespace

// A config of exactly 8 bits for each colour and none for alpha. Alpha would let the compositor
// show the desktop through the lattice's black (it clears to alpha 0); more than 8 bits a channel
// rounds the blended lines differently from every other program's pictures.
void OpenEgl() {
    // The entry point is looked up at run time. Where the lookup gives null, plain eglGetDisplay
    // takes the wl_display and leaves EGL to work out the platform.
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    saver.eglDisplay = getPlatformDisplay
                           ? getPlatformDisplay(EGL_PLATFORM_WAYLAND_EXT, saver.display, nullptr)
                           : eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(saver.display));
    EGLint major = 0, minor = 0;
    // The test for no display comes first, so eglInitialize is never handed a missing one.
    if (saver.eglDisplay == EGL_NO_DISPLAY || !eglInitialize(saver.eglDisplay, &major, &minor))
        Fail(std::string("no EGL for this Wayland display (") + EglErrorName() + ")");
    // Must come before eglCreateContext: EGL's default API is OpenGL ES, and the context is made
    // for whichever API is bound.
    if (!eglBindAPI(EGL_OPENGL_API)) Fail("EGL offers no desktop OpenGL here");
    // The colour and alpha sizes here are minimums to EGL: asking for alpha 0 also admits configs
    // with alpha, and 8 also admits 10. Hence the exact check further down.
    const EGLint wanted[] = {EGL_SURFACE_TYPE,
                             EGL_WINDOW_BIT,
                             EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_BIT,
                             EGL_RED_SIZE,
                             8,
                             EGL_GREEN_SIZE,
                             8,
                             EGL_BLUE_SIZE,
                             8,
                             EGL_ALPHA_SIZE,
                             0,
                             EGL_NONE};
    EGLint count = 0;
    // With no array given, this call only counts the matches; the second one fills the list.
    eglChooseConfig(saver.eglDisplay, wanted, nullptr, 0, &count);
    std::vector<EGLConfig> configs(static_cast<std::size_t>(std::max(count, 0)));
    if (count > 0) eglChooseConfig(saver.eglDisplay, wanted, configs.data(), count, &count);
    for (EGLConfig config : configs) {
        EGLint red = 0, green = 0, blue = 0, alpha = 0;
        eglGetConfigAttrib(saver.eglDisplay, config, EGL_RED_SIZE, &red);
        eglGetConfigAttrib(saver.eglDisplay, config, EGL_GREEN_SIZE, &green);
        eglGetConfigAttrib(saver.eglDisplay, config, EGL_BLUE_SIZE, &blue);
        eglGetConfigAttrib(saver.eglDisplay, config, EGL_ALPHA_SIZE, &alpha);
        // A 10-10-10-2 or an 8-8-8-8 config meets the request above but fails here. Taking the
        // first of the list unchecked could pick one, since EGL sorts deeper colours to the front.
        if (red == 8 && green == 8 && blue == 8 && alpha == 0) {
            saver.eglConfig = config;
            break;
        }
    }
    if (!saver.eglConfig)
        Fail("EGL has no OpenGL window config of 8 bits for red, green and blue without alpha");
    // No attributes, so no particular OpenGL version is asked for, and no objects are shared with
    // another context.
    saver.eglContext = eglCreateContext(saver.eglDisplay, saver.eglConfig, EGL_NO_CONTEXT, nullptr);
    if (saver.eglContext == EGL_NO_CONTEXT)
        Fail(std::string("cannot make a desktop OpenGL context (") + EglErrorName() + ")");
}
