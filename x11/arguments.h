// Command-line pieces both Linux programs share: options written with one dash or two, and
// numbers read strictly (no sign, no trailing text, no overflow).
#pragma once

#include <cstdint>
#include <string>

// The option's name without its one or two leading dashes; empty when arg is not an option.
std::string OptionName(const char* arg);

// A decimal number in 0..max.
bool ParseNumber(const char* text, std::uint64_t max, std::uint64_t* value);
// A decimal or 0x-hexadecimal number in 0..max (X window ids are written both ways).
bool ParseNumberOrHex(const char* text, std::uint64_t max, std::uint64_t* value);
// "WIDTHxHEIGHT", each 1..max.
bool ParseSize(const char* text, int max, int* width, int* height);
