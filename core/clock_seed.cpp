#include "core/clock_seed.h"

#include <chrono>

#include "core/motion.h"

std::uint32_t SeedFromClock() {
    // The system clock counts from the Unix epoch in every standard library in use, and UTC has
    // whole minutes of 60 seconds in that count, so the fields follow by division.
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    const auto sinceEpoch =
        duration_cast<milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const auto millisecond = static_cast<unsigned>(sinceEpoch % 1000);
    const long long seconds = sinceEpoch / 1000;
    return ClockSeed(static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60),
                     millisecond);
}
