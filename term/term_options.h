// vortigrid-term's command line: one table of options (term_options.cpp) and one place where
// their values are read into this record.
#pragma once

#include <cstdint>

enum class ColourChoice { Auto, TrueColour, Palette256, Palette16, Palette8, None };
enum class GlyphChoice { Auto, Braille, Cells };

struct TermOptions {
    bool seedGiven = false;
    std::uint32_t seed = 0;
    std::uint64_t frame = 0;   // a still after this many steps; 0: the animation
    std::uint64_t frames = 0;  // end after this many steps; 0: run until ended
    std::uint64_t delay = 10000;
    ColourChoice colours = ColourChoice::Auto;
    GlyphChoice glyphs = GlyphChoice::Auto;
    bool sizeGiven = false;
    int columns = 80, rows = 24;  // the still's size when it goes to a file
};

// Reads argv into options. Returns -1 to go on, else the exit code to end with (its output
// printed): 0 after --help or --version, 2 on a usage error.
int ParseTermOptions(int argc, char** argv, TermOptions* options);

// Prints the parser's line for a problem found once the terminal is known, then the usage; 2.
int TermUsageError(const char* problem, const char* what);
