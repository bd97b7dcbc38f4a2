// The seed taken from the clock when none is given, for every program but the Windows one
// (which reads the system time through its own API).
#pragma once

#include <cstdint>

// ClockSeed (core/motion.h) of the current UTC time: minute + second + milliseconds.
std::uint32_t SeedFromClock();
