// The page's drawing measured in the browser: frames of the lattice drawn with the page's own
// WebGL code into a 1920 x 1080 canvas, from the start of the drawing to the end of glFinish and
// a one-pixel read (a browser may return from finish before its GPU process has drawn; the read
// waits for the pixels). The page's clock is coarse (0.1 ms), so frames are timed in batches.
// Prints one record per batch into the page (#records) for scripts/bench, then sets data-done on
// the root element.
#include <GLES2/gl2.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>

#include "core/motion.h"
#include "web/webgl_lattice.h"

namespace {

const int kWidth = 1920, kHeight = 1080;
const int kWarmupBatches = 2;
const int kBatches = 20;
const int kBatchFrames = 10;

// clang-format off
EM_JS(void, Record, (const char* line), {
    document.getElementById("records").textContent += UTF8ToString(line) + "\n";
});
EM_JS(void, Done, (const char* problem), {
    document.documentElement.dataset.done = UTF8ToString(problem) || "ok";
});
// clang-format on

}  // namespace

int main() {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.depth = EM_FALSE;
    attributes.stencil = EM_FALSE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
        emscripten_webgl_create_context("#lattice", &attributes);
    if (context <= 0 ||
        emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS ||
        !PrepareWebLattice()) {
        Done("no WebGL");
        return 0;
    }
    emscripten_set_canvas_element_size("#lattice", kWidth, kHeight);
    SeedRandom(879);
    StartFirstCycle();
    char line[96];
    for (int batch = 1; batch <= kWarmupBatches + kBatches; ++batch) {
        const double start = emscripten_get_now();
        for (int frame = 0; frame < kBatchFrames; ++frame) {
            DrawWebLattice(NextLatticeFrame(), kWidth, kHeight);
            glFinish();
            unsigned char pixel[4];
            glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        }
        const double end = emscripten_get_now();
        if (batch <= kWarmupBatches) continue;
        std::snprintf(line, sizeof line, "page_frame batch=%d frames=%d ms_per_frame=%.3f", batch,
                      kBatchFrames, (end - start) / kBatchFrames);
        Record(line);
    }
    Done("");
    return 0;
}
