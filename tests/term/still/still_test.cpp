// vortigrid-term's still through a pipe, as a user redirects it: every cell read back (its glyph's
// dots and its colour escape) against the lattice drawn into dots here, the glyphs and colours
// that the environment chooses, and the command line's errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "dot_frame.h"
#include "raster/dot_lattice.h"
#include "term/cells.h"

namespace {

using linuxtest::Environment;
using linuxtest::Finished;

// Callers list only the options: the program's path goes in front of them as argv[0], and the test
// gets back the exit code and both output streams.
Finished Term(const std::vector<std::string>& args, const Environment& environment) {
    std::vector<std::string> argv = {VORTIGRID_TERM_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return linuxtest::Run(argv, environment);
}

// One cell as a terminal shows it: its character and the last SGR parameters that set each
// colour, as text ("38;2;R;G;B", "38;5;N", "32", "" when none is set).
struct ShownCell {
    // A code point, not a byte, so that a braille cell can be compared with 0x2800 plus its dots.
    std::uint32_t character = 0;
    std::string foreground, background;
    // Kept apart from the two colours because with --colors none it is the only mark a lit cell
    // has.
    bool reverse = false;
};

// Reads the still's rows: SGR escapes, UTF-8 characters, an SGR reset and a newline ending each.
bool ReadStill(const std::string& text, int columns, int rows, std::vector<ShownCell>* cells,
               std::string* problem) {
    cells->clear();
    // These three are the terminal's state. They outlive a cell and change only at an escape, so
    // one escape may colour a whole run of cells.
    std::string foreground, background;
    bool reverse = false;
    int row = 0, column = 0;
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        if (byte == 0x1b) {
            // The escape is taken to end at the next 'm'. With none left, the text was cut short
            // or holds some other kind of escape, and reading on would make cells of its
            // parameters.
            const std::size_t end = text.find('m', at);
            if (text.compare(at, 2, "\x1b[") != 0 || end == std::string::npos) {
                *problem = "an escape that is not SGR at byte " + std::to_string(at);
                return false;
            }
            // The text between "\x1b[" and 'm': for "\x1b[32m" at byte 0, end is 4, so two
            // characters are taken from byte 2, "32".
            const std::string parameters = text.substr(at + 2, end - at - 2);
            // Empty parameters are a reset too: SGR counts a missing number as 0.
            if (parameters == "0" || parameters.empty()) {
                foreground.clear(), background.clear(), reverse = false;
            } else if (parameters == "7") {
                reverse = true;
            } else if (parameters[0] == '3' || parameters[0] == '9') {
                // Only the first digit is looked at, so "32", "38;5;46", "38;2;1;2;3" and "97" all
                // land here whole. The later one replaces the earlier, as on a terminal.
                foreground = parameters;
            } else if (parameters[0] == '4' || parameters.compare(0, 2, "10") == 0) {
                // Covers 40 to 49 and the bright 100 to 107. Anything else, such as "1" for bold,
                // is reported as a problem, so a new attribute in the still needs a branch here.
                background = parameters;
            } else {
                *problem = "SGR " + parameters;
                return false;
            }
            at = end + 1;
        } else if (byte == '\n') {
            // A row must be exactly as wide as asked and leave no colour or reverse video behind,
            // which would otherwise run on into the next row or the user's prompt.
            if (column != columns || !foreground.empty() || !background.empty() || reverse) {
                *problem = "row " + std::to_string(row) + " ends at column " +
                           std::to_string(column) + " or without a reset";
                return false;
            }
            ++row, column = 0, ++at;
        } else {
            std::uint32_t character = byte;
            // Only three-byte characters are put together, which is the length of all braille in
            // UTF-8. The bytes e2 a0 81 give 0x2000 | 0x800 | 0x01, which is 0x2801. Any other
            // byte counts as a cell of its own.
            if (byte >= 0xe0 && at + 2 < text.size()) {
                character =
                    (byte & 0x0f) << 12 | (text[at + 1] & 0x3f) << 6 | (text[at + 2] & 0x3f);
                at += 3;
            } else {
                ++at;
            }
            // The cell takes a copy of the state at this point, so later escapes leave it alone.
            cells->push_back({character, foreground, background, reverse});
            ++column;
        }
    }
    // Rows are counted at their newlines, so a last row without one fails here even when all its
    // cells are present.
    if (row != rows || cells->size() != std::size_t(columns) * rows) {
        *problem = std::to_string(row) + " rows, " + std::to_string(cells->size()) + " cells";
        return false;
    }
    return true;
}

// The brightest of a cell's dots, channel by channel, and which of them are lit.
void CellDots(const DotGrid& dots, int x0, int y0, int across, int down, int rgb[3],
              std::vector<bool>* lit) {
    // Starts from black and takes each channel's maximum separately, over every dot of the cell.
    // The result need not be the colour of any single dot: (200,10,0) and (0,50,30) give
    // (200,50,30).
    rgb[0] = rgb[1] = rgb[2] = 0;
    lit->clear();
    for (int dy = 0; dy < down; ++dy)
        for (int dx = 0; dx < across; ++dx) {
            // Dots are listed row by row from the left, so dot (dx, dy) is at dy * across + dx.
            // The braille test's bit table relies on this order.
            lit->push_back(dots.Lit(x0 + dx, y0 + dy));
            for (int c = 0; c < 3; ++c)
                rgb[c] = std::max<int>(rgb[c], dots.At(x0 + dx, y0 + dy)[c]);
        }
}

// The 24-bit form of a colour as ReadStill stores it, without "\x1b[" and 'm'. The prefix is "38"
// for a foreground and "48" for a background: "38" with 1, 2, 3 gives "38;2;1;2;3".
std::string Rgb(const char* prefix, const int rgb[3]) {
    return std::string(prefix) + ";2;" + std::to_string(rgb[0]) + ";" + std::to_string(rgb[1]) +
           ";" + std::to_string(rgb[2]);
}

// The richest choice, braille in 24-bit colour. Tests that want something else copy it and change
// a variable, or pass an option.
const Environment kTrueColour = {
    {"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}, {"LC_ALL", "C.UTF-8"}};

// Draws the same seed and frame here with DotsOfFrame and works out from its dots what each cell
// of the program's output must be, character and colour both.
TEST(Still, BrailleCellsShowTheirDotsInTheBrightestDotsColour) {
    struct Case {
        std::uint32_t seed;
        int frame, columns, rows;
    };
    // The second case has an odd width and height, and a much later frame, so a mistake tied to
    // one size or to the first frames would show.
    for (const Case c : {Case{7, 30, 80, 24}, Case{1234, 2500, 37, 11}}) {
        const std::string size = std::to_string(c.columns) + "x" + std::to_string(c.rows);
        SCOPED_TRACE(size);
        const Finished done = Term(
            {"--seed", std::to_string(c.seed), "--frame", std::to_string(c.frame), "--size", size},
            kTrueColour);
        ASSERT_EQ(done.code, 0) << done.err;
        std::vector<ShownCell> cells;
        std::string problem;
        ASSERT_TRUE(ReadStill(done.out, c.columns, c.rows, &cells, &problem)) << problem;
        // A braille cell is 2 dots wide and 4 high, so 80x24 cells need a lattice of 160x96 dots.
        const DotGrid dots = DotsOfFrame(c.seed, c.frame, c.columns * 2, c.rows * 4);
        // Counted because blank cells pass easily: if both the still and the lattice here came out
        // empty, every cell would match and only the check after the loops would fail.
        int litCells = 0;
        for (int row = 0; row < c.rows; ++row)
            for (int column = 0; column < c.columns; ++column) {
                const ShownCell& cell = cells[std::size_t(row) * c.columns + column];
                int rgb[3];
                std::vector<bool> lit;
                CellDots(dots, column * 2, row * 4, 2, 4, rgb, &lit);
                // Braille's dots 1-2-3-7 down the left, 4-5-6-8 down the right.
                const int bit[8] = {0, 3, 1, 4, 2, 5, 6, 7};
                // The character's low byte, one bit for each lit dot. With the top right dot
                // (index 1, bit 3) and the left dot below the top (index 2, bit 1) lit, it is 0x08
                // | 0x02 = 0x0a, so the cell must show U+280A.
                unsigned expected = 0;
                for (int i = 0; i < 8; ++i) expected |= lit[i] ? 1u << bit[i] : 0;
                SCOPED_TRACE("cell " + std::to_string(column) + "," + std::to_string(row));
                // A cell without lit dots must be a plain space, not the empty braille character
                // U+2800. Its foreground is not compared, since a space shows none.
                if (!expected) {
                    EXPECT_EQ(cell.character, std::uint32_t(' '));
                    continue;
                }
                ++litCells;
                EXPECT_EQ(cell.character, 0x2800 + expected);
                EXPECT_EQ(cell.foreground, Rgb("38", rgb));
                EXPECT_EQ(cell.background, "");
            }
        // Dense at small sizes: most cells show some of the lattice.
        EXPECT_GT(litCells, c.rows * c.columns / 2);
    }
}

TEST(Still, CellsAreSpacesOnTheirDotsColourOrInReverseVideo) {
    Environment environment = kTrueColour;
    environment["LC_ALL"] = "C";  // no UTF-8: cells
    for (const std::string colours : {"auto", "none"}) {
        SCOPED_TRACE(colours);
        const Finished done = Term(
            {"--seed", "5", "--frame", "400", "--size", "50x20", "--colors", colours}, environment);
        ASSERT_EQ(done.code, 0) << done.err;
        std::vector<ShownCell> cells;
        std::string problem;
        ASSERT_TRUE(ReadStill(done.out, 50, 20, &cells, &problem)) << problem;
        // Without braille a cell is one dot wide and two high, so 50x20 cells cover 50x40 dots.
        const DotGrid dots = DotsOfFrame(5, 400, 50, 40);
        for (int row = 0; row < 20; ++row)
            for (int column = 0; column < 50; ++column) {
                const ShownCell& cell = cells[std::size_t(row) * 50 + column];
                int rgb[3];
                std::vector<bool> lit;
                CellDots(dots, column, row * 2, 1, 2, rgb, &lit);
                // One lit dot of the two is enough to fill the whole cell.
                const bool shown = lit[0] || lit[1];
                SCOPED_TRACE("cell " + std::to_string(column) + "," + std::to_string(row));
                // The character is a space whether the cell is lit or not. What shows is its
                // background, or reverse video when there are no colours, so a foreground would be
                // a mistake.
                EXPECT_EQ(cell.character, std::uint32_t(' '));
                EXPECT_EQ(cell.foreground, "");
                if (colours == "none") {
                    EXPECT_EQ(cell.reverse, shown);
                } else {
                    EXPECT_EQ(cell.background, shown ? Rgb("48", rgb) : "");
                }
            }
    }
}

// What auto chooses from TERM, COLORTERM, the locale and terminfo's colours, seen in the still:
// braille or spaces, and the form of its colour escapes.
TEST(Still, TheEnvironmentChoosesGlyphsAndColours) {
    struct Case {
        // Each goes into the child's environment as it stands; an empty colourTerm gives COLORTERM
        // an empty value.
        const char *term, *colourTerm, *locale;
        const char* options;  // extra, by hand
        bool braille;
        const char* escape;  // the SGR parameters every colour escape has, as a pattern
    };
    const char* const rgb = R"(38;2;\d+;\d+;\d+)";
    // Accepts any index, black's 16 included, which is why the loop below looks for 16 by itself.
    const char* const indexed = R"(38;5;\d+)";
    // Matches 31 to 37 and the bright 91 to 97; 90 is left out along with 30.
    const char* const sixteen = "[39][1-7]";  // never 30, black
    const char* const eight = "3[1-7]";
    // Glyphs and colours are chosen separately: the C locale takes away braille but keeps 24-bit
    // colour. The rows with options show that an option wins over what the environment would give.
    const Case cases[] = {
        {"xterm-256color", "truecolor", "C.UTF-8", "", true, rgb},
        {"xterm-256color", "24bit", "C.UTF-8", "", true, rgb},
        {"xterm-256color", "", "C.UTF-8", "", true, indexed},
        {"tmux-256color", "truecolor", "C.UTF-8", "", true, rgb},
        // GNU screen drops 24-bit colour.
        {"screen-256color", "truecolor", "C.UTF-8", "", true, indexed},
        {"screen", "truecolor", "C.UTF-8", "", true, eight},
        {"xterm-16color", "", "C.UTF-8", "", true, sixteen},
        {"xterm", "", "C.UTF-8", "", true, eight},
        // The console: no braille, 8 colours, whatever COLORTERM says.
        {"linux", "truecolor", "C.UTF-8", "", false, "4[1-7]"},
        {"xterm-256color", "truecolor", "C", "", false, R"(48;2;\d+;\d+;\d+)"},
        // No terminfo entry: the ANSI defaults; COLORTERM still counts.
        {"no-such-terminal", "", "C.UTF-8", "", true, eight},
        {"no-such-terminal", "truecolor", "C.UTF-8", "", true, rgb},
        {"xterm-256color", "truecolor", "C.UTF-8", "--glyphs cells --colors 256", false,
         R"(48;5;\d+)"},
        {"linux", "", "C", "--glyphs braille --colors 16", true, sixteen},
        {"xterm-256color", "truecolor", "C.UTF-8", "--colors 8", true, eight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " " + c.colourTerm + " " + c.locale + " " + c.options);
        std::vector<std::string> args = {"--seed", "3", "--frame", "50", "--size", "40x12"};
        std::string options = c.options;
        // Splits the options at single spaces. At the last word find gives npos, and substr, which
        // cuts an overlong count to what is left, takes the rest. An empty string skips the loop,
        // so no empty argument reaches the program.
        for (std::size_t at = 0; !options.empty();) {
            const std::size_t space = options.find(' ', at);
            args.push_back(options.substr(at, space - at));
            if (space == std::string::npos) break;
            at = space + 1;
        }
        const Finished done =
            Term(args, {{"TERM", c.term}, {"COLORTERM", c.colourTerm}, {"LC_ALL", c.locale}});
        ASSERT_EQ(done.code, 0) << done.err;
        EXPECT_EQ(done.out.find("\xe2\xa0") != std::string::npos ||
                      done.out.find("\xe2\xa1") != std::string::npos ||
                      done.out.find("\xe2\xa3") != std::string::npos,
                  c.braille);
        // Every escape but the resets has the expected form, and the palette's black (30, 40,
        // 38;5;16) is never used for a lit cell.
        const std::regex form(std::string("\x1b\\[") + c.escape + "m");
        int escapes = 0;
        for (std::size_t at = done.out.find('\x1b'); at != std::string::npos;
             at = done.out.find('\x1b', at + 1)) {
            const std::size_t end = done.out.find('m', at);
            const std::string escape = done.out.substr(at, end - at + 1);
            if (escape == "\x1b[0m") continue;
            ++escapes;
            // The message leaves out the ESC byte, so a failure prints the parameters instead of
            // colouring the log.
            EXPECT_TRUE(std::regex_match(escape, form)) << escape.substr(1);
            EXPECT_NE(escape, "\x1b[38;5;16m");
            EXPECT_NE(escape, "\x1b[48;5;16m");
        }
        // Output with no colour at all would pass the loop above without a single check.
        EXPECT_GT(escapes, 0);
    }
}

// The palettes' nearest colours: the 256 colours' cube and grey ramp, xterm's 16, the console's 8.
TEST(Still, PaletteIndicesAreTheNearestColoursButNeverBlack) {
    struct Case {
        Colours colours;
        std::uint8_t rgb[3];
        int index;
    };
    // In the 256 colours the cube's levels are 0, 95, 135, 175, 215 and 255, and its indices 16 +
    // 36r + 6g + b. Green 128 is nearest to 135, level 2, so 16 + 12 = 28. Grey 128 is 8 + 10 *
    // 12, so 232 + 12 = 244. Black would be nearest to (3,3,3), (10,0,0) and (0,0,40), so these
    // rows show the next choice being taken.
    const Case cases[] = {
        {Colours::Palette256, {0, 255, 0}, 46},  {Colours::Palette256, {0, 128, 0}, 28},
        {Colours::Palette256, {0, 64, 0}, 22},   {Colours::Palette256, {128, 128, 128}, 244},
        {Colours::Palette256, {3, 3, 3}, 232},   {Colours::Palette256, {255, 255, 255}, 231},
        {Colours::Palette16, {0, 255, 0}, 10},   {Colours::Palette16, {0, 64, 0}, 2},
        {Colours::Palette16, {10, 0, 0}, 1},     {Colours::Palette16, {0, 0, 230}, 4},
        {Colours::Palette8, {0, 255, 0}, 2},     {Colours::Palette8, {0, 0, 40}, 4},
        {Colours::Palette8, {200, 200, 200}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rgb[0]) + "," + std::to_string(c.rgb[1]) + "," +
                     std::to_string(c.rgb[2]));
        EXPECT_EQ(NearestPaletteIndex(c.colours, c.rgb), c.index);
    }
}

TEST(Still, UnsoundOptionsGiveOneLineAndTheUsage) {
    // Each case has at least two words, which the trace below relies on. The size 0x5 comes with a
    // --frame so that its zero is the only thing wrong, while 80x24 is refused for having no
    // --frame.
    const std::vector<std::vector<std::string>> cases = {{"--colors", "millions"},
                                                         {"--glyphs", "hex"},
                                                         {"--delay", "999"},
                                                         {"--size", "80x24"},
                                                         {"--frame", "2", "--frames", "3"},
                                                         {"--frame", "0"},
                                                         {"--size", "0x5", "--frame", "1"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const Finished done = Term(args, kTrueColour);
        EXPECT_EQ(done.code, 2);
        // Errors leave standard output empty, so a redirected still never holds an error message.
        EXPECT_EQ(done.out, "");
        // 16 is the length of "vortigrid-term: ", the prefix the message must start with.
        EXPECT_EQ(done.err.compare(0, 16, "vortigrid-term: "), 0) << done.err;
        EXPECT_NE(done.err.find("usage: vortigrid-term"), std::string::npos);
    }
    // Not a still and not on a terminal: one line, 1.
    const Finished done = Term({"--seed", "1"}, kTrueColour);
    // 1 and not 2: the options are sound, and it is only the output that the program cannot use.
    EXPECT_EQ(done.code, 1);
    EXPECT_EQ(linuxtest::LineCount(done.err), 1) << done.err;
}

}  // namespace
