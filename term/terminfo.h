// What terminfo says of a terminal type, read through ncurses' libtinfo; the ANSI defaults where
// the type has no entry (many newer terminals are not in ncurses-base).
#pragma once

#include <string>

struct TerminalType {
    bool known = false;       // an entry was found
    std::string enterScreen;  // smcup: the alternate screen; empty where there is none
    std::string leaveScreen;  // rmcup
    std::string hideCursor;   // civis
    std::string showCursor;   // cnorm
    int colours = 8;          // colors
    int defaultRows = 24, defaultColumns = 80;  // lines, cols
    bool mouse = false;                         // kmous: the terminal reports the mouse
};

// The entry of the type named (TERM); an empty or unknown name gives the defaults.
TerminalType ReadTerminalType(const std::string& name);
