// Reading the command line the display settings give a screen saver. Pure text handling, kept
// apart from the modes so that it can be driven with any text.
#pragma once

#include <cstdint>

enum class SwitchAction {
    Demonstration,   // empty tail: configuration with no parent
    FullScreen,      // S
    Preview,         // P or L, with a handle after optional spaces
    Configuration,   // C, with a handle only after a colon
    ChangePassword,  // A, with a handle after optional spaces
    Unknown,         // any other letter: refused
};

struct SwitchChoice {
    SwitchAction action;
    std::uint32_t handle;  // the decimal handle that followed the switch, 0 when none
};

// Steps over the program name (quoted or not) and the separators after it.
const char* SkipProgramName(const char* commandLine);

// Finds the first switch letter after spaces, dashes and slashes; the rest of the word is ignored.
SwitchChoice ScanSwitch(const char* tail);

// Decimal digits, modulo 2^32; no sign, base or leading separators.
std::uint32_t ParseDecimal(const char* text);
