#include "wayland/saver_options.h"

#include "linux_common/options.h"

namespace {

// Each option once: listed in the table below and read through its constant.
const OptionSpec kSeed =
    SeedOption("  --seed N             the seed of the motion (default: from the clock)\n");
const OptionSpec kFrame = {
    "frame",
    OptionKind::Number,
    1,
    UINT64_MAX,
    "not a frame number (1 or more)",
    "  --frame K            show the still picture after K frames, and no animation\n"};
const OptionSpec kFrames = FrameCountOption("  --frames N           end after N frames\n");
// One step per 10 ms is the saver's pace; a step needs a millisecond at least to be paced by the
// clock at all.
const OptionSpec kDelay = {
    "delay",
    OptionKind::Number,
    1000,
    1000000,
    "not a delay in microseconds (1000 to 1000000)",
    "  --delay US           microseconds of real time for one frame (default 10000)\n"};
const OptionSpec kOnlyOutput = {
    "only-output",
    OptionKind::Text,
    1,
    0,
    "no output name after",
    "  --only-output NAME   draw on that output only (e.g. HEADLESS-1, DP-1)\n"};
const OptionSpec kWallpaper = {
    "wallpaper", OptionKind::Flag,
    0,           0,
    nullptr,     "  --wallpaper          draw on the background layer, and let input pass\n"};
const OptionSpec kIdle = {
    "idle",
    OptionKind::Number,
    1,
    86400,
    "not a number of seconds (1 to 86400)",
    "  --idle SECONDS       stay running: show the saver each time the seat has been idle\n"
    "                       that long, and hide it again on input\n"};
const OptionSpec kPrintFps = PrintFpsOption(
    "  --print-fps          print each output's frame rate to standard error\n"
    "                       once a second\n");

const CommandLine kCommandLine = {
    "vortigrid-wayland",
    "--",
    23,
    "usage: vortigrid-wayland [--seed N] [--frame K | --frames N] [--delay US]\n"
    "                         [--only-output NAME] [--wallpaper] [--print-fps]\n"
    "       vortigrid-wayland --idle SECONDS [--seed N] [--delay US] [--only-output NAME]\n"
    "                         [--print-fps]\n"
    "       vortigrid-wayland --version | --help\n",
    {kSeed, kFrame, kFrames, kDelay, kOnlyOutput, kWallpaper, kIdle, kPrintFps}};

}  // namespace

int ParseSaverOptions(int argc, char** argv, SaverOptions* options) {
    ParsedOptions parsed;
    if (const int status = ParseCommandLine(kCommandLine, argc, argv, &parsed); status >= 0)
        return status;
    options->seedGiven = parsed.Given(kSeed);
    options->seed = static_cast<std::uint32_t>(parsed.Number(kSeed));
    options->frame = parsed.Number(kFrame);
    options->frames = parsed.Number(kFrames);
    if (parsed.Given(kDelay)) options->delay = parsed.Number(kDelay);
    options->onlyOutput = parsed.Text(kOnlyOutput);
    options->wallpaper = parsed.Given(kWallpaper);
    options->printRate = parsed.Given(kPrintFps);
    options->idleSeconds = static_cast<std::uint32_t>(parsed.Number(kIdle));
    // A still picture takes no steps, so there is nothing for a count of steps to end.
    if (options->frame && options->frames)
        return UsageError(kCommandLine, "--frame shows a still picture; not with", "--frames");
    // The idle mode shows and hides the saver for as long as the session lasts: a still picture,
    // an end after some frames or a wallpaper that input leaves alone have no place in it.
    if (options->idleSeconds) {
        if (options->frame)
            return UsageError(kCommandLine, "--idle shows the animation; not with", "--frame");
        if (options->frames)
            return UsageError(kCommandLine, "--idle runs until it is stopped; not with",
                              "--frames");
        if (options->wallpaper)
            return UsageError(kCommandLine, "--idle hides the saver on input; not with",
                              "--wallpaper");
    }
    return -1;
}
