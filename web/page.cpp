// The page: the lattice in a browser, at the saver's pace, on a canvas that fills the window.
//
// Flow of control:
//   index.html reads the query (?seed=N&frame=K), hands it to main as arguments, loads this.
//   main -> ParseOptions (a message in place of the canvas on anything unsound)
//        -> a WebGL 1 context on the canvas, PrepareWebLattice, FitCanvas
//        -> SeedRandom, StartFirstCycle; the callbacks; the animation-frame loop
//   OnAnimationFrame (at the display's refresh): first the steps to the first picture (frame K,
//   in slices so that the page stays responsive), then, while moving, one schedule step for every
//   10 ms of the page's clock, at most kMostCatchUpSteps at once; draws when anything changed and
//   sets data-frame on the root element. A tab in the background gets no animation frames.
//   Each animation frame first fits the canvas to the window (FitCanvas): a new size redraws.
//   OnClick / OnKey: full screen, or the motion started (reduced motion).
//   OnContextLost / OnContextRestored: while the browser has taken the WebGL context away nothing
//   is drawn and the schedule waits, as in a background tab; a restored context gets the program
//   and the lines again and the page goes on from the frame it showed. A context gone for 5 s
//   is said so in place of the canvas (SayStillLost, from OnAnimationFrame).
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <GLES2/gl2.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/clock_seed.h"
#include "core/motion.h"
#include "core/surface.h"
#include "web/webgl_lattice.h"

namespace {

const char kCanvas[] = "#lattice";
const double kFrameMilliseconds = 10;  // the saver's pace: one schedule frame per 10 ms
// After a stall or a tab in the background the motion goes on from where it was: it catches up
// this many frames at most, and the rest of the gap is let go.
const int kMostCatchUpSteps = 5;
// A seek steps the schedule in slices of about this many milliseconds between animation frames.
const double kSeekSliceMilliseconds = 40;
const std::uint64_t kMaxFrame = 100000000;
// A seek still running after this long says how far it is.
const double kSeekQuietMilliseconds = 500;
// A lost context that has not come back after this long is said so on the page.
const double kLostContextMilliseconds = 5000;

enum class Motion {
    still,    // a frame was asked for: it is drawn once, and redrawn only when the size changes
    waiting,  // reduced motion: the first frame until the first click
    moving,
};

struct PageState {
    DrawingSurface surface;  // the canvas's size as asked for, in device pixels
    // The drawing buffer the browser gave: smaller than asked past its largest buffer.
    int bufferWidth = 0;
    int bufferHeight = 0;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    bool lost = false;      // the browser has taken the context away
    double lostAt = 0;      // the page's clock when the context went
    bool lostSaid = false;  // the lost context's message is on the page
    bool stopped = false;   // a message replaced the canvas for good: no more animation frames
    Motion motion = Motion::moving;
    std::uint64_t stepsToFirst = 0;  // schedule steps left before the first picture is drawn
    std::uint64_t frames = 0;        // schedule steps taken, as the saver counts frames
    LatticeFrame shown = {};         // the frame on the canvas, redrawn after a resize
    bool drawn = false;
    bool redraw = false;
    double lastStep = 0;          // the page's clock (performance.now) at the last schedule step
    std::uint64_t seekSteps = 0;  // the steps before the first picture, all told
    double seekStart = 0;         // the page's clock when the seek began
    int progressShown = -1;       // the percentage on the progress line, -1 while it is hidden
};

PageState page;

struct PageOptions {
    bool seedGiven = false;
    std::uint64_t seed = 0;
    bool frameGiven = false;
    std::uint64_t frame = 1;
};

// clang-format off
EM_JS(void, ShowMessage, (const char* text), {
    const message = UTF8ToString(text);
    const canvas = document.getElementById("lattice");
    if (canvas) canvas.hidden = true;
    const progress = document.getElementById("progress");
    if (progress) progress.hidden = true;
    const shown = document.getElementById("message");
    shown.textContent = message;
    shown.hidden = false;
    console.error("vortigrid: " + message);
});

// After a message the lost context brought: the canvas is back in its place.
EM_JS(void, HideMessage, (), {
    document.getElementById("message").hidden = true;
    document.getElementById("lattice").hidden = false;
});

EM_JS(void, ShowProgress, (int percent), {
    const line = document.getElementById("progress");
    line.textContent = "Seeking: " + percent + " %";
    line.hidden = false;
});

EM_JS(void, HideProgress, (), { document.getElementById("progress").hidden = true; });

// What a screen reader says of the canvas; a still frame (frame > 0) names the seed and frame
// that give this picture again.
EM_JS(void, NameCanvas, (double seed, double frame), {
    const lattice = "A 10 by 10 by 10 lattice of square outlines";
    document.getElementById("lattice").setAttribute(
        "aria-label", frame > 0 ? lattice + ", still: seed " + seed + ", frame " + frame
                                : lattice + " turning about three axes, from seed " + seed);
});

EM_JS(void, MarkFrame, (double frame), {
    document.documentElement.dataset.frame = String(frame);
});

EM_JS(int, PrefersReducedMotion, (), {
    return window.matchMedia && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
});

EM_JS(void, EnterFullScreen, (), {
    const root = document.documentElement;
    if (!document.fullscreenElement && root.requestFullscreen)
        root.requestFullscreen().catch(function() {});
});

EM_JS(void, ToggleFullScreen, (), {
    if (document.fullscreenElement) document.exitFullscreen().catch(function() {});
    else if (document.documentElement.requestFullscreen)
        document.documentElement.requestFullscreen().catch(function() {});
});
// clang-format on

// A decimal number in min..max: digits only, as the renderer reads its options (no sign, no
// blank, no exponent).
bool ParseNumber(const char* text, std::uint64_t min, std::uint64_t max, std::uint64_t* value) {
    if (*text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed < min || parsed > max) return false;
    *value = parsed;
    return true;
}

std::string Quoted(const char* value) {
    std::string text(value);
    if (text.size() > 40) {
        // Cut between characters, not inside one of UTF-8's several bytes.
        std::size_t cut = 40;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text = text.substr(0, cut) + "...";
    }
    return "\"" + text + "\"";
}

// The shell passes the query as name, value pairs. False, with the message, on a bad value.
bool ParseOptions(int argc, char** argv, PageOptions* options, std::string* problem) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "seed") {
            if (!ParseNumber(value, 0, 0xFFFFFFFFu, &options->seed)) {
                *problem = "The parameter seed must be a whole number from 0 to 4294967295, not " +
                           Quoted(value) + ".";
                return false;
            }
            options->seedGiven = true;
        } else if (name == "frame") {
            if (!ParseNumber(value, 1, kMaxFrame, &options->frame)) {
                *problem = "The parameter frame must be a whole number from 1 to 100000000, not " +
                           Quoted(value) + ".";
                return false;
            }
            options->frameGiven = true;
        }
    }
    return true;
}

// The canvas fills the window in CSS pixels; its drawing buffer has the display's own pixels, so
// that a line is one device pixel wide on a scaled display too.
void FitCanvas() {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
    const double ratio = emscripten_get_device_pixel_ratio();
    const int width = static_cast<int>(cssWidth * ratio + 0.5);
    const int height = static_cast<int>(cssHeight * ratio + 0.5);
    if (width == page.surface.width && height == page.surface.height) return;
    page.surface.width = width;
    page.surface.height = height;
    emscripten_set_canvas_element_size(kCanvas, width, height);
    // Past its largest drawing buffer the browser gives a smaller one than asked for.
    if (emscripten_webgl_get_drawing_buffer_size(page.context, &page.bufferWidth,
                                                 &page.bufferHeight) != EMSCRIPTEN_RESULT_SUCCESS) {
        page.bufferWidth = width;
        page.bufferHeight = height;
    }
    page.redraw = true;
}

// The browser shows what was drawn into the canvas when the animation-frame callback returns;
// presenting is saying which frame that is.
void PresentCanvas(DrawingSurface&) { MarkFrame(static_cast<double>(page.frames)); }

void Show(const LatticeFrame& frame) {
    page.shown = frame;
    page.drawn = true;
    page.redraw = false;
    // An area with no pixels (a window folded away) shows nothing; the frame is drawn when it
    // has some again.
    if (page.surface.width > 0 && page.surface.height > 0 && page.bufferWidth > 0 &&
        page.bufferHeight > 0)
        DrawWebLattice(frame, page.bufferWidth, page.bufferHeight, page.surface.width,
                       page.surface.height);
    PresentFrame(page.surface);
}

void SayStillLost() {
    ShowMessage(
        "This browser's WebGL stopped drawing the lattice and has not come back. Reloading the "
        "page may bring it back.");
    page.lostSaid = true;
    page.progressShown = -1;  // the message took the seek's line away; a restored context shows it
}

EM_BOOL OnAnimationFrame(double now, void*) {
    if (page.stopped) return EM_FALSE;
    // No context: nothing to draw, and the motion waits for it as for a tab in the background.
    if (page.lost) {
        if (!page.lostSaid && now - page.lostAt >= kLostContextMilliseconds) SayStillLost();
        return EM_TRUE;
    }
    // The size is checked on every frame: a change of the display's scale (the window moved to
    // another screen) brings no resize event.
    FitCanvas();
    if (!page.drawn) {
        // The steps before the first picture, in slices; the picture itself is one more step.
        const double sliceEnd = emscripten_get_now() + kSeekSliceMilliseconds;
        while (page.stepsToFirst > 0 && emscripten_get_now() < sliceEnd) {
            const std::uint64_t slice = page.stepsToFirst < 100000 ? page.stepsToFirst : 100000;
            for (std::uint64_t i = 0; i < slice; ++i) StepMotion();
            page.stepsToFirst -= slice;
            page.frames += slice;
        }
        if (page.stepsToFirst > 0) {
            if (emscripten_get_now() - page.seekStart >= kSeekQuietMilliseconds) {
                const int percent =
                    static_cast<int>((page.seekSteps - page.stepsToFirst) * 100 / page.seekSteps);
                if (percent != page.progressShown) ShowProgress(percent);
                page.progressShown = percent;
            }
            return EM_TRUE;
        }
        if (page.progressShown >= 0) HideProgress();
        page.progressShown = -1;
        ++page.frames;
        Show(NextLatticeFrame());
        page.lastStep = now;
        return EM_TRUE;
    }
    if (page.motion == Motion::moving) {
        const double elapsed = now - page.lastStep;
        int due = static_cast<int>(elapsed / kFrameMilliseconds);
        if (due > kMostCatchUpSteps) {
            due = kMostCatchUpSteps;
            page.lastStep = now;
        } else {
            page.lastStep += due * kFrameMilliseconds;
        }
        if (due > 0) {
            LatticeFrame frame = {};
            for (int i = 0; i < due; ++i) frame = NextLatticeFrame();
            page.frames += static_cast<std::uint64_t>(due);
            Show(frame);
            return EM_TRUE;
        }
    }
    if (page.redraw) Show(page.shown);
    return EM_TRUE;
}

EM_BOOL OnClick(int, const EmscriptenMouseEvent*, void*) {
    if (page.motion == Motion::waiting) {
        // Reduced motion: the first click asks for the motion; it starts from the frame shown.
        page.motion = Motion::moving;
        page.lastStep = emscripten_get_now();
        return EM_TRUE;
    }
    EnterFullScreen();
    return EM_TRUE;
}

// Returning true has the event's default prevented: without that the browser never gives the
// context back.
EM_BOOL OnContextLost(int, const void*, void*) {
    page.lost = true;
    page.lostAt = emscripten_get_now();
    return EM_TRUE;
}

// The restored context has nothing of the old one: no program, no buffer, no state.
EM_BOOL OnContextRestored(int, const void*, void*) {
    if (!page.lost || page.stopped) return EM_TRUE;
    page.lost = false;
    const bool current =
        emscripten_webgl_make_context_current(page.context) == EMSCRIPTEN_RESULT_SUCCESS;
    // The loss's own error may still be waiting; only the new setup's errors count.
    for (int i = 0; current && i < 8 && glGetError() != GL_NO_ERROR; ++i) {}
    if (!current || !PrepareWebLattice()) {
        ShowMessage("This browser's WebGL came back but would not set up the lattice's drawing.");
        page.stopped = true;
        return EM_TRUE;
    }
    if (page.lostSaid) HideMessage();
    page.lostSaid = false;
    // The buffer is asked for again and its size read anew; the next frame draws.
    page.surface.width = page.surface.height = -1;
    return EM_TRUE;
}

EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* event, void*) {
    if (event->ctrlKey || event->altKey || event->metaKey || event->repeat) return EM_FALSE;
    if (std::strcmp(event->key, "f") != 0 && std::strcmp(event->key, "F") != 0) return EM_FALSE;
    ToggleFullScreen();
    return EM_TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    PageOptions options;
    std::string problem;
    if (!ParseOptions(argc, argv, &options, &problem)) {
        ShowMessage(problem.c_str());
        return 0;
    }

    // Opaque and not antialiased, as the native pictures are; the lattice needs no depth.
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.depth = EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    // The lattice needs no extension; enabling them all, as Emscripten does unless told, asks
    // the browser for each in turn and held the first frame back by 15 to 45 ms.
    attributes.enableExtensionsByDefault = EM_FALSE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
        emscripten_webgl_create_context(kCanvas, &attributes);
    page.context = context;
    if (context <= 0 ||
        emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
        ShowMessage(
            "This browser cannot draw the lattice: it offers no WebGL, or has it turned off.");
        return 0;
    }
    if (!PrepareWebLattice()) {
        ShowMessage("This browser's WebGL would not set up the lattice's drawing.");
        return 0;
    }
    page.surface.present = PresentCanvas;
    FitCanvas();

    const std::uint32_t seed =
        options.seedGiven ? static_cast<std::uint32_t>(options.seed) : SeedFromClock();
    SeedRandom(seed);
    StartFirstCycle();
    page.stepsToFirst = options.frame - 1;
    page.seekSteps = page.stepsToFirst;
    page.seekStart = emscripten_get_now();
    if (options.frameGiven)
        page.motion = Motion::still;
    else if (PrefersReducedMotion())
        page.motion = Motion::waiting;

    NameCanvas(seed, options.frameGiven ? static_cast<double>(options.frame) : 0);

    emscripten_set_click_callback(kCanvas, nullptr, EM_FALSE, OnClick);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKey);
    emscripten_set_webglcontextlost_callback(kCanvas, nullptr, EM_FALSE, OnContextLost);
    emscripten_set_webglcontextrestored_callback(kCanvas, nullptr, EM_FALSE, OnContextRestored);
    emscripten_request_animation_frame_loop(OnAnimationFrame, nullptr);
    return 0;
}
