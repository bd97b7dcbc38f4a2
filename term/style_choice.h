// How the picture is written, chosen from what the environment says of the terminal (TERM,
// COLORTERM, the locale's character set, terminfo's colours) unless chosen by hand.
#pragma once

#include <string>

#include "term/cells.h"
#include "term/term_options.h"

struct TerminalFacts {
    std::string term;        // TERM
    std::string colourTerm;  // COLORTERM
    bool utf8 = false;       // the locale's character set is UTF-8
    int colours = 8;         // terminfo's colors (the ANSI default where TERM has no entry)
};

CellStyle ChooseStyle(const TerminalFacts& facts, ColourChoice colours, GlyphChoice glyphs);
