// The terminal saver's floor: the saver itself (its loop, pace, terminal and drawing), but each
// picture written whole, every cell with its own colour escape, where the saver writes only what
// changed and a colour only where it changes.
#include <cstdio>

#include "term/cells.h"
#include "term/saver.h"

namespace {

void ComposeEveryCell(const std::vector<Cell>& cells, const CellStyle& style, Screen* screen,
                      std::string* out) {
    char text[32];
    for (int row = 0; row < screen->rows; ++row) {
        std::snprintf(text, sizeof text, "\x1b[%d;1H", row + 1);
        out->append(text);
        for (int column = 0; column < screen->columns; ++column) {
            const Cell& cell = cells[std::size_t(row) * screen->columns + column];
            AppendInk(cell.ink, style.glyphs, out);
            AppendGlyph(cell.glyph, out);
        }
    }
    screen->cells = cells;
    screen->cursorX = screen->cursorY = -1;
}

}  // namespace

int main(int argc, char** argv) { return TermMain(argc, argv, ComposeEveryCell); }
