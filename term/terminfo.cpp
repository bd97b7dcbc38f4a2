#include "term/terminfo.h"

// term.h defines a macro for every capability's name (lines, columns, ...): it comes last and
// stays in this file.
#include <curses.h>
#include <term.h>

namespace {

// A string capability without its padding ($<5>), which only slow hardware terminals needed.
std::string StringCapability(const char* name) {
    const char* value = tigetstr(name);
    if (!value || value == reinterpret_cast<const char*>(-1)) return "";
    std::string text;
    for (const char* p = value; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            while (*p && *p != '>') ++p;
            if (!*p) break;
            continue;
        }
        text.push_back(*p);
    }
    return text;
}

}  // namespace

TerminalType ReadTerminalType(const std::string& name) {
    TerminalType type;
    type.enterScreen = "\x1b[?1049h";
    type.leaveScreen = "\x1b[?1049l";
    type.hideCursor = "\x1b[?25l";
    type.showCursor = "\x1b[?25h";
    int error = 0;
    // The entry's own lines and columns, not the environment's or a descriptor's: they are the
    // fallback for a terminal that reports no size.
    use_env(FALSE);
    if (name.empty() || setupterm(name.c_str(), 2, &error) != OK) return type;
    type.known = true;
    type.enterScreen = StringCapability("smcup");
    type.leaveScreen = StringCapability("rmcup");
    type.hideCursor = StringCapability("civis");
    type.showCursor = StringCapability("cnorm");
    const int colours = tigetnum("colors");
    type.colours = colours > 0 ? colours : 0;
    if (const int value = tigetnum("lines"); value > 0) type.defaultRows = value;
    if (const int value = tigetnum("cols"); value > 0) type.defaultColumns = value;
    const char* mouse = tigetstr("kmous");
    type.mouse = mouse && mouse != reinterpret_cast<const char*>(-1) && *mouse;
    del_curterm(cur_term);
    return type;
}
