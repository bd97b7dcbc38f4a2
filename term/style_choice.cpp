/*
 * Settles glyphs and colours separately: a choice made by hand is taken as it is, without a look
 * at the terminal, and Auto is worked out from the facts.
 */
#include "term/style_choice.h"

CellStyle ChooseStyle(const TerminalFacts& facts, ColourChoice colours, GlyphChoice glyphs) {
    const bool console = facts.term == "linux";
    // GNU screen drops 24-bit colour, whatever the terminal it runs in offers.
    const bool screen = facts.term.compare(0, 6, "screen") == 0;
    CellStyle style;
    switch (glyphs) {
    case GlyphChoice::Braille:
        style.glyphs = Glyphs::Braille;
        break;
    case GlyphChoice::Cells:
        style.glyphs = Glyphs::Cells;
        break;
    // The console's fonts have no braille.
    case GlyphChoice::Auto:
        // Both conditions must hold: a console in a UTF-8 locale still gets Cells.
        style.glyphs = facts.utf8 && !console ? Glyphs::Braille : Glyphs::Cells;
    }
    switch (colours) {
    case ColourChoice::TrueColour:
        style.colours = Colours::TrueColour;
        break;
    case ColourChoice::Palette256:
        style.colours = Colours::Palette256;
        break;
    case ColourChoice::Palette16:
        style.colours = Colours::Palette16;
        break;
    case ColourChoice::Palette8:
        style.colours = Colours::Palette8;
        break;
    case ColourChoice::None:
        style.colours = Colours::None;
        break;
    case ColourChoice::Auto:
        // COLORTERM counts only where neither exception applies; otherwise terminfo's number picks
        // the largest palette it covers. With TERM screen-256color, COLORTERM truecolor and 256
        // colours, the result is Palette256; 88 colours would give Palette16.
        if ((facts.colourTerm == "truecolor" || facts.colourTerm == "24bit") && !screen && !console)
            style.colours = Colours::TrueColour;
        else if (facts.colours >= 256)
            style.colours = Colours::Palette256;
        else if (facts.colours >= 16)
            style.colours = Colours::Palette16;
        else if (facts.colours >= 8)
            style.colours = Colours::Palette8;
        else
            style.colours = Colours::None;
    }
    return style;
}
