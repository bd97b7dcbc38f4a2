// The saver's pace on frame callbacks: one schedule step for each delay of real time since the
// first frame, taken when a surface asks for its next frame, at most a few at once.
#pragma once

#include <algorithm>
#include <cstdint>

// Steps taken at once at most when the clock is ahead: the pace holds down to 10 drawn frames a
// second, and after a longer stall the motion goes on from where it was, without a burst.
constexpr std::uint64_t kMostStepsAtOnce = 10;

struct Pace {
    std::uint64_t start = 0;  // when frame 1 was due, in microseconds
    std::uint64_t delay = 10000;
    std::uint64_t limit = 0;  // the last frame to step to; 0: none
};

// How many steps to take at `now` with `taken` frames stepped so far. After a stall the clock
// restarts from the frame reached, so that what was missed is not made up later.
inline std::uint64_t StepsDue(Pace& pace, std::uint64_t now, std::uint64_t taken) {
    const std::uint64_t due = now < pace.start ? 1 : 1 + (now - pace.start) / pace.delay;
    if (due <= taken) return 0;
    std::uint64_t steps = due - taken;
    if (pace.limit) steps = std::min(steps, pace.limit > taken ? pace.limit - taken : 0);
    if (steps > kMostStepsAtOnce) {
        steps = kMostStepsAtOnce;
        pace.start = now - (taken + steps - 1) * pace.delay;
    }
    return steps;
}
