// vortigrid-render: frames of the lattice as files, by seed, drawn offscreen with Mesa.
//
// Flow of control:
//   main -> ParseOptions (usage and exit 2 on anything unsound)
//        -> --schedule: PrintSchedule (the cycles of the seed, no drawing)
//        -> --frame K:  RenderPng: an offscreen context, StartLattice on its surface (x11/
//                       lattice_module.cpp), K - 1 steps skipped and one frame drawn (DrawFrame,
//                       gl/lattice.cpp; presenting finishes it), read back, WritePng
//        -> --frames A:B: RenderGif: the schedule stepped to frame A, then every S-th frame
//                       (StepLatticeFrame, core/lattice.h's LatticeFrame) given to FrameWorkers
//                       (N threads, an offscreen context each, drawing and encoding), their GIF
//                       frames taken back in order into a GifWriter
//   A ProgressLine on standard error shows the steps and frames when it is a terminal.
//   SIGINT, SIGTERM and SIGHUP stop the run at its next look (CatchStops): the partial file is
//   removed, the progress line cleared, and the signal raised again.
//   Files are written beside their name and renamed into place: a failure leaves none (exit 1).
#include <algorithm>
#include <csignal>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/motion.h"
#include "offscreen/frame_workers.h"
#include "offscreen/gif_file.h"
#include "offscreen/offscreen_context.h"
#include "offscreen/png_file.h"
#include "offscreen/progress_line.h"
#include "x11/arguments.h"
#include "x11/lattice_module.h"

namespace {

const char kUsage[] =
    "usage: vortigrid-render [--seed N] [--frame K] [--size WxH] -o FILE.png\n"
    "       vortigrid-render [--seed N] --frames A:B [--step S] [--size WxH] -o FILE.gif\n"
    "       vortigrid-render [--seed N] --schedule [--cycles C]\n"
    "       vortigrid-render --version | --help\n"
    "  --seed N         the seed of the motion, 0 to 4294967295 (default: from the clock)\n"
    "  --frame K        the picture after K frames, K >= 1 (default 1)\n"
    "  --frames A:B     an animated GIF of frames A to B, every S-th, each shown S centiseconds\n"
    "  --step S         with --frames (default 2, the saver's pace: a frame every 10 ms)\n"
    "  --size WxH       the picture's size in pixels, 1 to 8192 each (default 640x480)\n"
    "  --jobs N         draw a GIF's frames N at a time, 1 to 64 (default: the cores, at most 16)\n"
    "  --quiet          no progress line, even on a terminal\n"
    "  -o, --output F   the file to write: PNG for a frame, GIF for --frames; written beside\n"
    "                   its name and renamed into place, so a failed run leaves none\n"
    "  --schedule       print the seed's cycles: periods, length and target colour\n"
    "  --cycles C       how many cycles --schedule prints, 1 to 1000000 (default 10)\n"
    "  --version        print the program's name and version\n"
    "  --help           print this text\n"
    "Options may be written with one dash as well.\n";

const int kMaxSide = 8192;
const int kMaxStep = 65535;  // a GIF frame's delay is a 16-bit count of centiseconds
const int kMaxJobs = 64;

struct RenderOptions {
    bool seedGiven = false;
    std::uint64_t seed = 0;
    bool frameGiven = false;
    std::uint64_t frame = 1;
    bool framesGiven = false;
    std::uint64_t first = 0, last = 0;
    bool stepGiven = false;
    std::uint64_t step = 2;
    int width = 640, height = 480;
    const char* output = nullptr;
    bool schedule = false;
    bool cyclesGiven = false;
    std::uint64_t cycles = 10;
    bool jobsGiven = false;
    std::uint64_t jobs = 1;
    bool quiet = false;
};

int Usage(const char* problem, const char* arg) {
    if (problem) std::fprintf(stderr, "vortigrid-render: %s: %s\n", problem, arg);
    std::fputs(kUsage, stderr);
    return 2;
}

bool ParseRange(const char* text, std::uint64_t* first, std::uint64_t* last) {
    const char* colon = std::strchr(text, ':');
    if (!colon) return false;
    const std::string head(text, colon);
    return ParseNumber(head.c_str(), UINT64_MAX, first) &&
           ParseNumber(colon + 1, UINT64_MAX, last) && *first >= 1 && *last >= *first;
}

// 0 when the options are sound, else the exit code to end with (usage printed).
int ParseOptions(int argc, char** argv, RenderOptions* o, bool* version) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = OptionName(argv[i]);
        const bool takesValue = name == "seed" || name == "frame" || name == "frames" ||
                                name == "step" || name == "size" || name == "o" ||
                                name == "output" || name == "cycles" || name == "jobs";
        if (takesValue && i + 1 >= argc) return Usage("missing value after", argv[i]);
        const char* value = takesValue ? argv[++i] : nullptr;
        if (name == "seed") {
            if (!ParseNumber(value, 0xFFFFFFFFu, &o->seed))
                return Usage("not a seed (0 to 4294967295)", value);
            o->seedGiven = true;
        } else if (name == "frame") {
            if (!ParseNumber(value, UINT64_MAX, &o->frame) || o->frame == 0)
                return Usage("not a frame number (1 or more)", value);
            o->frameGiven = true;
        } else if (name == "frames") {
            if (!ParseRange(value, &o->first, &o->last))
                return Usage("not a range of frames A:B with 1 <= A <= B", value);
            o->framesGiven = true;
        } else if (name == "step") {
            if (!ParseNumber(value, kMaxStep, &o->step) || o->step == 0)
                return Usage("not a step (1 to 65535)", value);
            o->stepGiven = true;
        } else if (name == "size") {
            if (!ParseSize(value, kMaxSide, &o->width, &o->height))
                return Usage("not a size WxH (1 to 8192 each)", value);
        } else if (name == "o" || name == "output") {
            if (*value == '\0') return Usage("no file name after", argv[i - 1]);
            o->output = value;
        } else if (name == "cycles") {
            if (!ParseNumber(value, 1000000, &o->cycles) || o->cycles == 0)
                return Usage("not a number of cycles (1 to 1000000)", value);
            o->cyclesGiven = true;
        } else if (name == "jobs") {
            if (!ParseNumber(value, kMaxJobs, &o->jobs) || o->jobs == 0)
                return Usage("not a number of jobs (1 to 64)", value);
            o->jobsGiven = true;
        } else if (name == "quiet") {
            o->quiet = true;
        } else if (name == "schedule") {
            o->schedule = true;
        } else if (name == "version") {
            *version = true;
        } else if (name == "help" || name == "h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else {
            return Usage("unknown option", argv[i]);
        }
    }
    if (*version) return 0;
    if (o->schedule) {
        if (o->frameGiven || o->framesGiven || o->stepGiven || o->jobsGiven || o->output)
            return Usage("--schedule draws nothing; it takes only", "--seed and --cycles");
        return 0;
    }
    if (o->cyclesGiven) return Usage("--cycles belongs to", "--schedule");
    if (o->frameGiven && o->framesGiven) return Usage("choose one of", "--frame, --frames");
    if (o->stepGiven && !o->framesGiven) return Usage("--step belongs to", "--frames");
    if (o->jobsGiven && !o->framesGiven) return Usage("--jobs belongs to", "--frames");
    if (!o->output) return Usage("no output file", "-o FILE");
    return 0;
}

// The schedule needs no drawing: the cycles follow from the seed, one StartCycle each.
void PrintSchedule(std::uint32_t seed, std::uint64_t cycles) {
    SeedRandom(seed);
    StartFirstCycle();
    std::printf("seed %" PRIu32 "\n", seed);
    std::printf("%6s %14s %8s %8s %8s %14s  %s\n", "cycle", "first frame", "x period", "y period",
                "z period", "length", "target colour (red green blue)");
    std::uint64_t firstFrame = 1;
    for (std::uint64_t cycle = 1; cycle <= cycles; ++cycle) {
        const MotionSchedule& m = motionSchedule;
        const auto length = static_cast<std::uint64_t>(m.cycleLength);
        std::printf("%6" PRIu64 " %14" PRIu64 " %8.0f %8.0f %8.0f %14" PRIu64 "  %.4f %.4f %.4f\n",
                    cycle, firstFrame, m.periods[0], m.periods[1], m.periods[2], length,
                    m.toColour[0], m.toColour[1], m.toColour[2]);
        firstFrame += length;
        StartCycle();
    }
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "vortigrid-render: %s\n", message.c_str());
    return 1;
}

// A long render is ended from outside (Ctrl-C, a kill, the terminal closed) more often than a
// short one: the signal is only noted, and the run stops at its next look, so that what it
// leaves is what a failure leaves. A signal the program was started ignoring stays ignored.
volatile std::sig_atomic_t stopSignal = 0;

void NoteStop(int signal) { stopSignal = signal; }

void CatchStops() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous = {};
        if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        struct sigaction action = {};
        action.sa_handler = NoteStop;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

// The schedule stepped, nothing drawn, until the next step is frame's own; the progress line
// counts the steps of a long way there. False when a stop signal came first.
bool StepUpTo(std::uint64_t frame, ProgressLine* progress) {
    const std::uint64_t from = latticeModule.frames, to = frame - 1;
    const std::uint64_t kChunk = 1 << 16;  // a few milliseconds of steps between looks
    while (latticeModule.frames < to) {
        if (stopSignal) return false;
        SkipLatticeFrames(std::min(kChunk, to - latticeModule.frames));
        progress->ShowSteps(latticeModule.frames - from, to - from);
    }
    return true;
}

int RenderPng(const RenderOptions& o, std::uint32_t seed) {
    ProgressLine progress(!o.quiet);
    OffscreenContext context(o.width, o.height);
    if (!context.current()) return Fail("no offscreen OpenGL context (Mesa's OSMesa)");
    StartLattice(seed, context.surface());
    // Frame K costs K schedule steps and one drawing: K - 1 steps, then the frame's own.
    if (!StepUpTo(o.frame, &progress)) return 1;
    DrawLatticeFrame();
    progress.Clear();
    std::string error;
    if (!WritePng(o.output, ReadPicture(context), &error)) return Fail(error);
    return 0;
}

int RenderGif(const RenderOptions& o, std::uint32_t seed) {
    ProgressLine progress(!o.quiet);
    auto fail = [&progress](const std::string& message) {
        progress.Clear();
        return Fail(message);
    };
    // Frames A, A + S, ... up to B; the count is exact without passing B or wrapping around.
    const std::uint64_t count = (o.last - o.first) / o.step + 1;
    StartSchedule(seed);
    std::string error;
    GifWriter gif(o.output);
    if (!gif.Open(o.width, o.height, &error)) return fail(error);
    if (!StepUpTo(o.first, &progress)) return 1;
    const std::uint64_t jobs = o.jobsGiven ? o.jobs : static_cast<std::uint64_t>(DefaultJobs());
    FrameWorkers workers(static_cast<int>(std::min(jobs, count)), o.width, o.height,
                         static_cast<int>(o.step));
    progress.Start();
    std::uint64_t given = 0, written = 0;
    std::uint64_t next = o.first;  // the frame given next
    while (written < count) {
        if (stopSignal) return 1;
        // The schedule is stepped here, in order, once; the workers only draw what it gives.
        for (; given < count && workers.Room(); ++given) {
            SkipLatticeFrames(next - 1 - latticeModule.frames);
            workers.Give(StepLatticeFrame());
            if (given + 1 < count) next += o.step;
        }
        std::string bytes;
        if (!workers.Take(&bytes, &error) || !gif.AddEncodedFrame(bytes, &error))
            return fail(error);
        ++written;
        progress.ShowFrames(written, count);
    }
    progress.Clear();
    if (!gif.Finish(&error)) return Fail(error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    RenderOptions options;
    bool version = false;
    if (const int status = ParseOptions(argc, argv, &options, &version)) return status;
    if (version) {
        std::printf("vortigrid-render %s\n", VORTIGRID_VERSION);
        return 0;
    }
    const std::uint32_t seed =
        options.seedGiven ? static_cast<std::uint32_t>(options.seed) : SeedFromClock();
    if (options.schedule) {
        PrintSchedule(seed, options.cycles);
        return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the schedule");
    }
    CatchStops();
    const int status = options.framesGiven ? RenderGif(options, seed) : RenderPng(options, seed);
    if (stopSignal) {
        std::signal(stopSignal, SIG_DFL);
        std::raise(stopSignal);
    }
    return status;
}
