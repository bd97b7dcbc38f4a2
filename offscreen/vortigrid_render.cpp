// vortigrid-render: frames of the lattice as files, by seed, drawn offscreen with Mesa.
//
// Flow of control:
//   main -> ParseOptions (linux_common/options.h; usage and exit 2 on anything unsound)
//        -> --schedule: PrintSchedule (the cycles of the seed, no drawing)
//        -> --frame K:  RenderPng: an offscreen context, StartLattice on its surface
//                       (linux_common/lattice_module.cpp), K - 1 steps skipped and one frame
//                       drawn (DrawFrame, gl/lattice.cpp; presenting finishes it), read back,
//                       WritePng
//        -> --frames A:B: RenderGif: the schedule stepped to frame A, then every S-th frame
//                       (StepLatticeFrame, core/lattice.h's LatticeFrame) given to FrameWorkers
//                       (N threads, an offscreen context each, drawing and encoding), their GIF
//                       frames taken back in order into a GifWriter
//   A ProgressLine on standard error shows the steps and frames when it is a terminal.
//   SIGINT, SIGTERM and SIGHUP stop the run at its next look (CatchStops): the partial file is
//   removed, the progress line cleared, and the signal raised again.
//   Files are written beside their name and renamed into place: a failure leaves none (exit 1).
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/clock_seed.h"
#include "core/motion.h"
#include "linux_common/lattice_module.h"
#include "linux_common/options.h"
#include "offscreen/frame_workers.h"
#include "offscreen/gif_file.h"
#include "offscreen/offscreen_context.h"
#include "offscreen/png_file.h"
#include "offscreen/progress_line.h"

namespace {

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
    bool outputGiven = false;
    std::string output;
    bool schedule = false;
    bool cyclesGiven = false;
    std::uint64_t cycles = 10;
    bool jobsGiven = false;
    std::uint64_t jobs = 1;
    bool quiet = false;
};

// A:B, 1 <= A <= B, into the value's number and second.
bool ReadRange(const char* text, OptionValue* value) {
    const char* colon = std::strchr(text, ':');
    if (!colon) return false;
    const std::string head(text, colon);
    return ParseNumber(head.c_str(), 1, UINT64_MAX, &value->number) &&
           ParseNumber(colon + 1, value->number, UINT64_MAX, &value->second);
}

// Each option once: listed in the table below and read through its constant.
const OptionSpec kSeed = SeedOption(
    "  --seed N         the seed of the motion, 0 to 4294967295 (default: from the clock)\n");
const OptionSpec kFrame = {"frame",
                           OptionKind::Number,
                           1,
                           UINT64_MAX,
                           "not a frame number (1 or more)",
                           "  --frame K        the picture after K frames, K >= 1 (default 1)\n"};
const OptionSpec kFrames = {
    "frames",
    OptionKind::Custom,
    0,
    0,
    "not a range of frames A:B with 1 <= A <= B",
    "  --frames A:B     an animated GIF of frames A to B, every S-th, each shown S centiseconds\n",
    ReadRange};
const OptionSpec kStep = {
    "step",
    OptionKind::Number,
    1,
    kMaxStep,
    "not a step (1 to 65535)",
    "  --step S         with --frames (default 2, the saver's pace: a frame every 10 ms)\n"};
const OptionSpec kSize = {
    "size",
    OptionKind::Size,
    1,
    kMaxSide,
    "not a size WxH (1 to 8192 each)",
    "  --size WxH       the picture's size in pixels, 1 to 8192 each (default 640x480)\n"};
const OptionSpec kJobs = {"jobs",
                          OptionKind::Number,
                          1,
                          kMaxJobs,
                          "not a number of jobs (1 to 64)",
                          "  --jobs N         draw a GIF's frames N at a time, 1 to 64 (default: "
                          "the cores, at most 16)\n"};
const OptionSpec kQuiet = {"quiet", OptionKind::Flag,
                           0,       0,
                           nullptr, "  --quiet          no progress line, even on a terminal\n"};
const OptionSpec kOutput = {
    "output",
    OptionKind::Text,
    1,
    0,
    "no file name after",
    "  -o, --output F   the file to write: PNG for a frame, GIF for --frames (a name ending\n"
    "                   in another extension is refused); written beside its name and\n"
    "                   renamed into place, so a failed run leaves none\n",
    nullptr,
    "o"};
const OptionSpec kSchedule = {
    "schedule", OptionKind::Flag,
    0,          0,
    nullptr,    "  --schedule       print the seed's cycles: periods, length and target colour\n"};
const OptionSpec kCycles = {
    "cycles",
    OptionKind::Number,
    1,
    1000000,
    "not a number of cycles (1 to 1000000)",
    "  --cycles C       how many cycles --schedule prints, 1 to 1000000 (default 10)\n"};

const CommandLine kCommandLine = {
    "vortigrid-render",
    "--",
    19,
    "usage: vortigrid-render [--seed N] [--frame K] [--size WxH] -o FILE.png\n"
    "       vortigrid-render [--seed N] --frames A:B [--step S] [--size WxH] -o FILE.gif\n"
    "       vortigrid-render [--seed N] --schedule [--cycles C]\n"
    "       vortigrid-render --version | --help\n",
    {kSeed, kFrame, kFrames, kStep, kSize, kJobs, kQuiet, kOutput, kSchedule, kCycles}};

int Usage(const char* problem, const char* what) { return UsageError(kCommandLine, problem, what); }

// The extension of a file name's last part, from its last dot, lower-cased; empty when it has
// none (a leading dot, as in ".hidden", starts no extension).
std::string ExtensionOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find_first_not_of('.') > dot) return "";
    std::string extension = name.substr(dot);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// -1 when the options are sound, else the exit code to end with (its output printed).
int ParseOptions(int argc, char** argv, RenderOptions* o) {
    ParsedOptions parsed;
    if (const int status = ParseCommandLine(kCommandLine, argc, argv, &parsed); status >= 0)
        return status;
    o->seedGiven = parsed.Given(kSeed);
    o->seed = parsed.Number(kSeed);
    o->frameGiven = parsed.Given(kFrame);
    if (o->frameGiven) o->frame = parsed.Number(kFrame);
    o->framesGiven = parsed.Given(kFrames);
    o->first = parsed.Value(kFrames).number;
    o->last = parsed.Value(kFrames).second;
    o->stepGiven = parsed.Given(kStep);
    if (o->stepGiven) o->step = parsed.Number(kStep);
    if (parsed.Given(kSize)) {
        o->width = parsed.Value(kSize).width;
        o->height = parsed.Value(kSize).height;
    }
    o->outputGiven = parsed.Given(kOutput);
    o->output = parsed.Text(kOutput);
    o->cyclesGiven = parsed.Given(kCycles);
    if (o->cyclesGiven) o->cycles = parsed.Number(kCycles);
    o->jobsGiven = parsed.Given(kJobs);
    o->jobs = parsed.Number(kJobs);
    o->quiet = parsed.Given(kQuiet);
    o->schedule = parsed.Given(kSchedule);
    if (o->schedule) {
        if (o->frameGiven || o->framesGiven || o->stepGiven || o->jobsGiven || o->outputGiven)
            return Usage("--schedule draws nothing; it takes only", "--seed and --cycles");
        return -1;
    }
    if (o->cyclesGiven) return Usage("--cycles belongs to", "--schedule");
    if (o->frameGiven && o->framesGiven) return Usage("choose one of", "--frame, --frames");
    if (o->stepGiven && !o->framesGiven) return Usage("--step belongs to", "--frames");
    if (o->jobsGiven && !o->framesGiven) return Usage("--jobs belongs to", "--frames");
    if (!o->outputGiven) return Usage("no output file", "-o FILE");
    // The format follows --frame or --frames, never the name: a name that says another format
    // would have a player fail on a file reported as written. A name without an extension is
    // the user's choice.
    const std::string extension = ExtensionOf(o->output);
    if (o->framesGiven && !extension.empty() && extension != ".gif")
        return Usage("--frames writes a GIF; the file's name must end in .gif", o->output.c_str());
    if (!o->framesGiven && !extension.empty() && extension != ".png")
        return Usage("a frame is written as a PNG; the file's name must end in .png",
                     o->output.c_str());
    return -1;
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
    if (const int status = ParseOptions(argc, argv, &options); status >= 0) return status;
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
