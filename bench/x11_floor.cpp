// The floor of the X11 hack's measurements: the hack's own window, loop, pace and presentation,
// with frames that only clear and present. Whatever the hack costs beyond this is the lattice's.
#include <GL/gl.h>

#include "core/surface.h"
#include "x11/hack.h"
#include "linux_common/lattice_module.h"

namespace {

void ClearAndPresent() {
    glClear(GL_COLOR_BUFFER_BIT);
    PresentFrame(*latticeModule.surface);
    ++latticeModule.frames;
}

}  // namespace

int main(int argc, char** argv) { return RunHack(argc, argv, ClearAndPresent); }
