#include "wayland/saver_options.h"

#include <cstdio>

#include "x11/arguments.h"

namespace {

const char kUsage[] =
    "usage: vortigrid-wayland [--seed N] [--frame K | --frames N] [--delay US]\n"
    "                         [--only-output NAME] [--wallpaper] [--print-fps]\n"
    "       vortigrid-wayland --version | --help\n"
    "  --seed N             the seed of the motion (default: from the clock)\n"
    "  --frame K            show the still picture after K frames, K >= 1, and no animation\n"
    "  --frames N           end after N frames\n"
    "  --delay US           microseconds of real time for one frame, 1000 to 1000000\n"
    "                       (default 10000)\n"
    "  --only-output NAME   draw on that output only (e.g. HEADLESS-1, DP-1)\n"
    "  --wallpaper          draw on the background layer, and let input pass\n"
    "  --print-fps          print each output's frame rate to standard error once a second\n"
    "  --version            print the program's name and version\n"
    "  --help               print this text\n"
    "Options may be written with one dash as well. A key, a click, a touch, a scroll or moving\n"
    "the pointer ends it.\n";

int Usage(const char* problem, const char* arg) {
    if (problem) std::fprintf(stderr, "vortigrid-wayland: %s: %s\n", problem, arg);
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int ParseSaverOptions(int argc, char** argv, SaverOptions* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = OptionName(argv[i]);
        const bool takesValue = name == "seed" || name == "frame" || name == "frames" ||
                                name == "delay" || name == "only-output";
        if (takesValue && i + 1 >= argc) return Usage("missing value after", argv[i]);
        const char* value = takesValue ? argv[++i] : nullptr;
        std::uint64_t number = 0;
        if (name == "seed") {
            if (!ParseNumber(value, 0xFFFFFFFFu, &number))
                return Usage("not a seed (0 to 4294967295)", value);
            options->seed = static_cast<std::uint32_t>(number);
            options->seedGiven = true;
        } else if (name == "frame") {
            if (!ParseNumber(value, UINT64_MAX, &options->frame) || options->frame == 0)
                return Usage("not a frame number (1 or more)", value);
        } else if (name == "frames") {
            if (!ParseNumber(value, UINT64_MAX, &options->frames) || options->frames == 0)
                return Usage("not a number of frames (1 or more)", value);
        } else if (name == "delay") {
            if (!ParseNumber(value, 1000000, &options->delay) || options->delay < 1000)
                return Usage("not a delay in microseconds (1000 to 1000000)", value);
        } else if (name == "only-output") {
            if (*value == '\0') return Usage("no output name after", argv[i - 1]);
            options->onlyOutput = value;
        } else if (name == "wallpaper") {
            options->wallpaper = true;
        } else if (name == "print-fps") {
            options->printRate = true;
        } else if (name == "version") {
            std::printf("vortigrid-wayland %s\n", VORTIGRID_VERSION);
            return -1;
        } else if (name == "help" || name == "h") {
            std::fputs(kUsage, stdout);
            return -1;
        } else {
            return Usage("unknown option", argv[i]);
        }
    }
    // A still picture takes no steps, so there is nothing for a count of steps to end.
    if (options->frame && options->frames)
        return Usage("--frame shows a still picture; not with", "--frames");
    return 0;
}
