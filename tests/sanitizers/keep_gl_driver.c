// Linked into every program of the sanitizer tree (VORTIGRID_KEEP_GL_DRIVER), nowhere else.
//
// Mesa's EGL and GLX load the graphics driver with dlopen and close it when the display ends,
// before the leak check that runs at exit. What the driver keeps in its own globals then points
// nowhere, and its allocations are reported from an "<unknown module>" that no suppression can
// name. Opened once more here and never closed, the driver stays mapped until the check: its
// globals still hold what they hold, and its frames keep their library's name.
#include <dlfcn.h>

__attribute__((constructor)) static void KeepGlDriverLoaded(void) {
    static const char* const libraries[] = {"libEGL_mesa.so.0", "libGLX_mesa.so.0",
                                            VORTIGRID_DRI_DRIVER};
    // A library this machine lacks is one that no program here can load either.
    for (unsigned i = 0; i < sizeof libraries / sizeof libraries[0]; ++i)
        dlopen(libraries[i], RTLD_LAZY | RTLD_LOCAL);
}
