/*
 * Reads options and numbers strictly. The number readers share ParseDigits and write their outputs
 * only on success, so a caller's defaults survive a refusal.
 */
#include "x11/arguments.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

std::string OptionName(const char* arg) {
    // Both "-root" and "--root" give "root"; a lone "-" or "--" gives an empty name.
    if (arg[0] != '-' || arg[1] == '\0') return "";
    const char* name = arg[1] == '-' ? arg + 2 : arg + 1;
    return name;
}

namespace {
bool ParseDigits(const char* text, int base, std::uint64_t max, std::uint64_t* value) {
    // strtoull accepts leading blanks and signs, which a number given here must not have.
    const char first = *text;
    const bool digit = base == 16 ? std::strchr("0123456789abcdefABCDEF", first) != nullptr
                                  : first >= '0' && first <= '9';
    // strchr also finds the terminating zero, so without the first test an empty text, such as
    // what follows a bare "0x", would pass as a hexadecimal digit.
    if (first == '\0' || !digit) return false;
    // Overflow shows only in errno, which strtoull does not clear on success; the clamped value
    // alone would pass when max is UINT64_MAX.
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text, &end, base);
    if (errno != 0 || *end != '\0' || parsed > max) return false;
    *value = parsed;
    return true;
}
}  // namespace

bool ParseNumber(const char* text, std::uint64_t max, std::uint64_t* value) {
    return ParseDigits(text, 10, max, value);
}

bool ParseNumberOrHex(const char* text, std::uint64_t max, std::uint64_t* value) {
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return ParseDigits(text + 2, 16, max, value);
    return ParseDigits(text, 10, max, value);
}

bool ParseSize(const char* text, int max, int* width, int* height) {
    const char* x = std::strchr(text, 'x');
    if (!x) return false;
    // "1024x768" splits into "1024" and "768"; "1024x768x2" fails on the second part's trailing
    // text.
    const std::string first(text, x);
    std::uint64_t w = 0, h = 0;
    if (!ParseNumber(first.c_str(), static_cast<std::uint64_t>(max), &w) ||
        !ParseNumber(x + 1, static_cast<std::uint64_t>(max), &h) || w == 0 || h == 0)
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}
