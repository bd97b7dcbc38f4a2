// What every piece of the saver uses, and the benchmark's floor with it: the one line the saver
// ends with when it cannot go on, and the clock it paces and measures by.
#pragma once

#include <cstdint>
#include <string>

// One line on standard error and exit 1: what the saver cannot do without.
void Fail(const std::string& message);
// The monotonic clock, in microseconds.
std::uint64_t NowMicroseconds();
