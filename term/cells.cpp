#include "term/cells.h"

#include <algorithm>

namespace {

// Braille's dot numbering: bit of the dot at (column, row) in a 2 x 4 cell.
constexpr std::uint8_t kBrailleBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// xterm's 16 colours; the console's 8 are its VGA palette's first 8.
constexpr std::uint8_t kXterm16[16][3] = {
    {0, 0, 0},     {205, 0, 0},     {0, 205, 0},     {205, 205, 0},  {0, 0, 238}, {205, 0, 205},
    {0, 205, 205}, {229, 229, 229}, {127, 127, 127}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
    {92, 92, 255}, {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
constexpr std::uint8_t kConsole8[8][3] = {{0, 0, 0},     {170, 0, 0},    {0, 170, 0},
                                          {170, 85, 0},  {0, 0, 170},    {170, 0, 170},
                                          {0, 170, 170}, {170, 170, 170}};
constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

int Distance(const std::uint8_t a[3], int r, int g, int b) {
    return (a[0] - r) * (a[0] - r) + (a[1] - g) * (a[1] - g) + (a[2] - b) * (a[2] - b);
}

void Palette256Colour(int index, int out[3]) {
    if (index >= 232) {
        out[0] = out[1] = out[2] = 8 + 10 * (index - 232);
        return;
    }
    const int cube = index - 16;
    out[0] = kCubeLevels[cube / 36];
    out[1] = kCubeLevels[cube / 6 % 6];
    out[2] = kCubeLevels[cube % 6];
}

int Nearest256(const std::uint8_t rgb[3]) {
    // The cube is separable: its nearest entry is the nearest level of each channel.
    int cube = 0;
    for (int c = 0; c < 3; ++c) {
        int best = 0;
        for (int l = 1; l < 6; ++l)
            if (std::abs(kCubeLevels[l] - rgb[c]) < std::abs(kCubeLevels[best] - rgb[c])) best = l;
        cube = cube * 6 + best;
    }
    int bestIndex = 16 + cube;
    int colour[3];
    Palette256Colour(bestIndex, colour);
    int bestDistance = bestIndex == 16 ? 1 << 30 : Distance(rgb, colour[0], colour[1], colour[2]);
    const int grey = (rgb[0] + rgb[1] + rgb[2]) / 3;
    const int step = std::clamp((grey - 8 + 5) / 10, 0, 23);
    for (int g = std::max(0, step - 1); g <= std::min(23, step + 1); ++g) {
        const int level = 8 + 10 * g;
        const int d = Distance(rgb, level, level, level);
        if (d < bestDistance) bestDistance = d, bestIndex = 232 + g;
    }
    return bestIndex;  // never 16, black: the grey ramp beats it
}

template <int N>
int NearestOf(const std::uint8_t (&palette)[N][3], const std::uint8_t rgb[3]) {
    int best = 1, bestDistance = 1 << 30;
    for (int i = 1; i < N; ++i) {  // from 1: a lit cell is never drawn black
        const int d = Distance(rgb, palette[i][0], palette[i][1], palette[i][2]);
        if (d < bestDistance) bestDistance = d, best = i;
    }
    return best;
}

std::int32_t InkOf(const CellStyle& style, const std::uint8_t rgb[3]) {
    switch (style.colours) {
    case Colours::TrueColour:
        return kRgbInk | rgb[0] << 16 | rgb[1] << 8 | rgb[2];
    case Colours::None:
        return style.glyphs == Glyphs::Cells ? kReverseInk : kNoInk;
    default:
        return NearestPaletteIndex(style.colours, rgb);
    }
}

// A number in decimal, written by hand: a picture has thousands, and snprintf would be most of
// its cost.
void AppendNumber(int value, std::string* out) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0) out->push_back(digits[--count]);
}

// Whether a cell needs the ink set before it: a braille blank shows no ink at all.
bool NeedsInk(const Cell& cell, Glyphs glyphs) {
    return !(glyphs == Glyphs::Braille && cell.glyph == ' ');
}

}  // namespace

void AppendGlyph(std::uint32_t glyph, std::string* out) {
    if (glyph < 0x80) {
        out->push_back(static_cast<char>(glyph));
        return;
    }
    // Braille lies in U+2800..U+28FF: three bytes.
    out->push_back(static_cast<char>(0xE0 | glyph >> 12));
    out->push_back(static_cast<char>(0x80 | (glyph >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (glyph & 0x3F)));
}

void AppendInk(std::int32_t ink, Glyphs glyphs, std::string* out) {
    const bool background = glyphs == Glyphs::Cells;
    auto number = [out](int value) { AppendNumber(value, out); };
    if (ink == kNoInk) {
        out->append("\x1b[0m");
        return;
    }
    if (ink == kReverseInk) {
        out->append("\x1b[7m");
        return;
    }
    out->append("\x1b[");
    if (ink & kRgbInk) {
        out->append(background ? "48;2;" : "38;2;");
        number(ink >> 16 & 0xFF);
        out->push_back(';');
        number(ink >> 8 & 0xFF);
        out->push_back(';');
        number(ink & 0xFF);
    } else if (ink >= 16) {
        out->append(background ? "48;5;" : "38;5;");
        number(ink);
    } else {
        number((ink < 8 ? 30 : 90) + (background ? 10 : 0) + ink % 8);
    }
    out->push_back('m');
}

int NearestPaletteIndex(Colours colours, const std::uint8_t rgb[3]) {
    switch (colours) {
    case Colours::Palette256:
        return Nearest256(rgb);
    case Colours::Palette16:
        return NearestOf(kXterm16, rgb);
    default:
        return NearestOf(kConsole8, rgb);
    }
}

void CellsOfDots(const DotGrid& dots, const CellStyle& style, int columns, int rows,
                 std::vector<Cell>* cells) {
    cells->assign(std::size_t(columns) * rows, Cell{});
    const int across = DotsAcross(style.glyphs), down = DotsDown(style.glyphs);
    std::vector<std::uint8_t> colours(std::size_t(columns) * 3);
    std::vector<unsigned> bits(columns);
    std::uint32_t lastRgb = 0;  // never a lit cell's
    std::int32_t lastInk = kNoInk;
    for (int row = 0; row < rows; ++row) {
        std::fill(colours.begin(), colours.end(), 0);
        std::fill(bits.begin(), bits.end(), 0);
        // Row by row of dots, each lit dot into its cell's pattern and brightest colour.
        for (int dy = 0; dy < down; ++dy) {
            const int y = row * down + dy;
            if (y >= dots.height) break;
            const std::uint8_t* dot = dots.At(0, y);
            const int shown = std::min(columns, dots.width / across);
            for (int column = 0; column < shown; ++column)
                for (int dx = 0; dx < across; ++dx, dot += 3) {
                    if (!(dot[0] | dot[1] | dot[2])) continue;
                    std::uint8_t* colour = &colours[std::size_t(column) * 3];
                    for (int c = 0; c < 3; ++c) colour[c] = std::max(colour[c], dot[c]);
                    bits[column] |= kBrailleBit[dy][dx];
                }
        }
        for (int column = 0; column < columns; ++column) {
            if (!bits[column]) continue;
            Cell& cell = (*cells)[std::size_t(row) * columns + column];
            cell.glyph = style.glyphs == Glyphs::Braille ? 0x2800 + bits[column] : ' ';
            // A frame has few colours (sums of a quarter of one), mostly in runs: the last one's
            // ink is kept rather than the palette searched again.
            const std::uint8_t* colour = &colours[std::size_t(column) * 3];
            const std::uint32_t rgb = std::uint32_t(colour[0]) << 16 | colour[1] << 8 | colour[2];
            if (rgb != lastRgb) lastRgb = rgb, lastInk = InkOf(style, colour);
            cell.ink = lastInk;
        }
    }
}

std::string StillText(const std::vector<Cell>& cells, int columns, int rows,
                      const CellStyle& style) {
    std::string out;
    for (int row = 0; row < rows; ++row) {
        std::int32_t ink = kNoInk;
        for (int column = 0; column < columns; ++column) {
            const Cell& cell = cells[std::size_t(row) * columns + column];
            if (NeedsInk(cell, style.glyphs) && cell.ink != ink) {
                AppendInk(cell.ink, style.glyphs, &out);
                ink = cell.ink;
            }
            AppendGlyph(cell.glyph, &out);
        }
        out.append("\x1b[0m\n");
    }
    return out;
}

std::string PaperOf(const CellStyle& style) {
    switch (style.colours) {
    case Colours::TrueColour:
        return "\x1b[48;2;0;0;0m";
    case Colours::Palette256:
        return "\x1b[48;5;16m";
    case Colours::Palette16:
    case Colours::Palette8:
        return "\x1b[40m";
    default:
        return "";
    }
}

void ClearScreen(int columns, int rows, Screen* screen, std::string* out) {
    out->append("\x1b[0m");
    out->append(screen->paper);
    out->append("\x1b[H\x1b[2J");
    screen->columns = columns;
    screen->rows = rows;
    // No glyph is 0: with a paper each cell differs from what the screen is taken to show.
    screen->cells.assign(std::size_t(columns) * rows,
                         Cell{screen->paper.empty() ? ' ' : 0u, kNoInk});
    screen->cursorX = screen->cursorY = 0;
    screen->ink = kNoInk;
}

void ComposeDifference(const std::vector<Cell>& cells, const CellStyle& style, Screen* screen,
                       std::string* out) {
    for (int row = 0; row < screen->rows; ++row)
        for (int column = 0; column < screen->columns; ++column) {
            const std::size_t at = std::size_t(row) * screen->columns + column;
            const Cell& cell = cells[at];
            if (cell == screen->cells[at]) continue;
            if (screen->cursorX != column || screen->cursorY != row) {
                out->append("\x1b[");
                AppendNumber(row + 1, out);
                out->push_back(';');
                AppendNumber(column + 1, out);
                out->push_back('H');
            }
            if (NeedsInk(cell, style.glyphs) && cell.ink != screen->ink) {
                AppendInk(cell.ink, style.glyphs, out);
                // A reset takes the paper with it: the unlit cell is painted black again.
                if (cell.ink == kNoInk) out->append(screen->paper);
                screen->ink = cell.ink;
            }
            AppendGlyph(cell.glyph, out);
            screen->cells[at] = cell;
            // The last column leaves the cursor waiting to wrap: where it goes next is the
            // terminal's choice, so the next cell written places it.
            screen->cursorX = column + 1 < screen->columns ? column + 1 : -1;
            screen->cursorY = row;
        }
}
