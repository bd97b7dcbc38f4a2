/*
 * Turns a raw command line into a mode and a handle in two steps: SkipProgramName moves past the
 * program's path, then ScanSwitch reads the tail that is left. Both advance a pointer through the
 * caller's text and stop no later than its terminating null.
 */
#include "win32/command_line.h"

#include "win32/platform.h"

const char* SkipProgramName(const char* p) {
    // CharNextA steps over a double-byte character whole, so its second byte is not mistaken for a
    // quote.
    if (*p == '"') {
        do p = CharNextA(p);
        while (*p != '\0' && *p != '"');
        if (*p == '"') ++p;  // the closing quote is a single byte
    } else {
        while (static_cast<unsigned char>(*p) > ' ') p = CharNextA(p);
    }
    while (*p != '\0' && static_cast<unsigned char>(*p) <= ' ') p = CharNextA(p);
    return p;
}

std::uint32_t ParseDecimal(const char* text) {
    std::uint32_t value = 0;  // unsigned arithmetic wraps modulo 2^32
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + (*text - '0');
    return value;
}

namespace {
const char* SkipSpaces(const char* p) {
    while (*p == ' ') ++p;
    return p;
}
}  // namespace

SwitchChoice ScanSwitch(const char* p) {
    for (;; ++p) {
        switch (*p) {
        case '\0':
            return {SwitchAction::Demonstration, 0};
        case ' ':
        case '-':
        case '/':
            continue;
        case 'S':
        case 's':
            return {SwitchAction::FullScreen, 0};
        case 'P':
        case 'p':
        case 'L':
        case 'l':
            return {SwitchAction::Preview, ParseDecimal(SkipSpaces(p + 1))};
        case 'C':
        case 'c':
            // "/c:120" gives handle 120 but "/c 120" gives 0, since the colon must directly follow
            // the letter.
            return {SwitchAction::Configuration, p[1] == ':' ? ParseDecimal(p + 2) : 0};
        case 'A':
        case 'a':
            return {SwitchAction::ChangePassword, ParseDecimal(SkipSpaces(p + 1))};
        default:
            return {SwitchAction::Unknown, 0};
        }
    }
}
