/*
 * Describes the command line as a table of option specs and turns a parsed line into TermOptions.
 * The shared parser checks each value against its spec, calling ReadColours or ReadGlyphs for the
 * two options that take names. ParseTermOptions then copies the values over and rejects the
 * combinations that no single spec can express.
 */
#include "term/term_options.h"

#include <cstring>

#include "linux_common/options.h"

namespace {

// The position of a name is the value of its enumerator, so both lists must keep the order of
// ColourChoice and GlyphChoice.
const char* const kColourNames[] = {"auto", "truecolor", "256", "16", "8", "none"};
const char* const kGlyphNames[] = {"auto", "braille", "cells"};

// Stores the index of the matching name, leaving value untouched when there is none. The match is
// exact, case included, and N comes from the array, so a longer list needs no change here.
template <std::size_t N>
bool ReadName(const char* const (&names)[N], const char* text, OptionValue* value) {
    for (std::size_t i = 0; i < N; ++i)
        if (std::strcmp(text, names[i]) == 0) {
            value->number = i;
            return true;
        }
    return false;
}

bool ReadColours(const char* text, OptionValue* value) {
    return ReadName(kColourNames, text, value);
}
bool ReadGlyphs(const char* text, OptionValue* value) { return ReadName(kGlyphNames, text, value); }

// Each option once: listed in the table below and read through its constant.
const OptionSpec kSeed =
    SeedOption("  --seed N            the seed of the motion (default: from the clock)\n");
// The range starts at 1 because 0 in TermOptions::frame stands for the animation.
const OptionSpec kFrame = {
    "frame",
    OptionKind::Number,
    1,
    UINT64_MAX,
    "not a frame number (1 or more)",
    "  --frame K           show the still picture after K frames until a key; to a file\n"
    "                      or pipe, write it once\n"};
const OptionSpec kFrames = FrameCountOption("  --frames N          end after N frames\n");
const OptionSpec kDelay = {
    "delay",
    OptionKind::Number,
    1000,
    1000000,
    "not a delay in microseconds (1000 to 1000000)",
    "  --delay US          microseconds of real time for one frame (default 10000); at\n"
    "                      most 30 pictures a second are written\n"};
const OptionSpec kColours = {
    "colors",
    OptionKind::Custom,
    0,
    0,
    "not auto, truecolor, 256, 16, 8 or none",
    "  --colors MODE       auto (default), truecolor, 256, 16, 8 or none\n",
    ReadColours};
const OptionSpec kGlyphs = {
    "glyphs",
    OptionKind::Custom,
    0,
    0,
    "not auto, braille or cells",
    "  --glyphs MODE       auto (default), braille (2 x 4 dots a cell) or cells\n",
    ReadGlyphs};
const OptionSpec kSize = {
    "size",
    OptionKind::Size,
    0,
    2000,
    "not a size COLSxROWS (each 1 to 2000)",
    "  --size COLSxROWS    the still's size when it goes to a file (default 80x24)\n"};

const CommandLine kCommandLine = {
    "vortigrid-term",
    "--",
    22,
    "usage: vortigrid-term [--seed N] [--frame K | --frames N] [--delay US]\n"
    "                      [--colors MODE] [--glyphs MODE]\n"
    "       vortigrid-term --frame K [--size COLSxROWS] [--colors MODE] [--glyphs MODE] >FILE\n"
    "       vortigrid-term --version | --help\n",
    {kSeed, kFrame, kFrames, kDelay, kColours, kGlyphs, kSize}};

}  // namespace

int ParseTermOptions(int argc, char** argv, TermOptions* options) {
    ParsedOptions parsed;
    // Any status from 0 up is an exit code, and options is then left unchanged.
    if (const int status = ParseCommandLine(kCommandLine, argc, argv, &parsed); status >= 0)
        return status;
    options->seedGiven = parsed.Given(kSeed);
    options->seed = static_cast<std::uint32_t>(parsed.Number(kSeed));
    options->frame = parsed.Number(kFrame);
    options->frames = parsed.Number(kFrames);
    // Copied only when given, so that the default of 10000 in TermOptions survives.
    if (parsed.Given(kDelay)) options->delay = parsed.Number(kDelay);
    // The number is the index ReadName stored: "16" is at index 3, which is Palette16. An option
    // left out has to read as 0 here, which is Auto.
    options->colours = static_cast<ColourChoice>(parsed.Number(kColours));
    options->glyphs = static_cast<GlyphChoice>(parsed.Number(kGlyphs));
    options->sizeGiven = parsed.Given(kSize);
    // Without --size the record keeps its 80 by 24.
    if (options->sizeGiven) {
        options->columns = parsed.Value(kSize).width;
        options->rows = parsed.Value(kSize).height;
    }
    // A still picture takes no steps, so there is nothing for a count of steps to end.
    if (options->frame && options->frames)
        return UsageError(kCommandLine, "--frame shows a still picture; not with", "--frames");
    // Tested by sizeGiven and not by the numbers, since columns and rows hold usable defaults
    // either way.
    if (options->sizeGiven && !options->frame)
        return UsageError(kCommandLine, "--size is the size of a still (--frame K); not without",
                          "--frame");
    // Exit codes start at 0, so -1 can't be mistaken for one.
    return -1;
}

// Lets callers outside report in the same form while the table stays private to this file.
int TermUsageError(const char* problem, const char* what) {
    return UsageError(kCommandLine, problem, what);
}
