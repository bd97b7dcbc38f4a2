// The dot grid as terminal cells: braille (2 x 4 dots a cell) or plain cells (a space whose
// background is the colour of its 1 x 2 dots), in 24-bit colour, a palette's nearest colour or
// none; written whole (a still) or as the difference from what the terminal already shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/dot_lattice.h"

enum class Glyphs { Braille, Cells };
enum class Colours { TrueColour, Palette256, Palette16, Palette8, None };

struct CellStyle {
    Glyphs glyphs = Glyphs::Braille;
    Colours colours = Colours::TrueColour;
};

// The dots a cell covers.
inline int DotsAcross(Glyphs glyphs) { return glyphs == Glyphs::Braille ? 2 : 1; }
inline int DotsDown(Glyphs glyphs) { return glyphs == Glyphs::Braille ? 4 : 2; }

// What one cell shows: its glyph (a braille pattern's code point, or a space) and its ink (the
// colour as the style writes it: 0xRRGGBB | kRgbInk, a palette index, kReverseInk), kNoInk when
// it is blank.
struct Cell {
    std::uint32_t glyph = ' ';
    std::int32_t ink = -1;
    bool operator==(const Cell& other) const { return glyph == other.glyph && ink == other.ink; }
    bool operator!=(const Cell& other) const { return !(*this == other); }
};
constexpr std::int32_t kNoInk = -1;
constexpr std::int32_t kReverseInk = -2;
constexpr std::int32_t kRgbInk = 1 << 24;

// The cells of a grid of columns x rows whose dot grid is DotsAcross x DotsDown that.
void CellsOfDots(const DotGrid& dots, const CellStyle& style, int columns, int rows,
                 std::vector<Cell>* cells);

// The nearest palette colour to a lit cell's, never black: indices 16..255 of the 256-colour
// palette, xterm's 16 colours or the console's 8.
int NearestPaletteIndex(Colours colours, const std::uint8_t rgb[3]);

// A cell's glyph in UTF-8, and the escape that sets its ink (the foreground for braille, the
// background for cells; kNoInk resets).
void AppendGlyph(std::uint32_t glyph, std::string* out);
void AppendInk(std::int32_t ink, Glyphs glyphs, std::string* out);

// A still: every row, each ending in an SGR reset and a newline, nothing else of the screen's.
std::string StillText(const std::vector<Cell>& cells, int columns, int rows,
                      const CellStyle& style);

// What the terminal shows, as this program last wrote it, and how its cursor and colour stand.
struct Screen {
    int columns = 0, rows = 0;
    std::vector<Cell> cells;         // blank after a clear
    int cursorX = -1, cursorY = -1;  // unknown: -1
    std::int32_t ink = kNoInk;
    // The escape that paints an unlit cell black (PaperOf); empty: the terminal's own background.
    std::string paper;
};

// The lattice is drawn on black, whatever the terminal's own background (xterm's is white): the
// background escape for the style's colours, or nothing for --colors none, which keeps the
// terminal's own.
std::string PaperOf(const CellStyle& style);

// A cleared screen of that size: what the terminal shows after "ESC[0m ESC[H ESC[2J". With a
// paper, every cell counts as unknown, so that the next picture writes each one on the paper: a
// terminal that clears to its own background (GNU screen, without bce) would leave it showing.
void ClearScreen(int columns, int rows, Screen* screen, std::string* out);

// Appends the escapes and glyphs that turn the screen into the cells: unchanged cells are
// skipped, and a colour is written only where it changes along what is written.
void ComposeDifference(const std::vector<Cell>& cells, const CellStyle& style, Screen* screen,
                       std::string* out);
