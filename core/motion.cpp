#include "core/motion.h"

#include <cmath>

MotionSchedule motionSchedule;

namespace {
std::uint32_t randomState = 1;
}

void SeedRandom(std::uint32_t seed) { randomState = seed; }

int NextRandom() {
    // Unsigned arithmetic wraps modulo 2^32, which is exactly the generator's step.
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7FFF);
}

void StartCycle() {
    MotionSchedule& m = motionSchedule;
    for (double& angle : m.angles) angle = 0;
    m.frameCount = 0;
    // The draws interleave: red target, x period, green target, y period, blue target, z period.
    for (int i = 0; i < 3; ++i) {
        m.fromColour[i] = m.toColour[i];
        m.toColour[i] = NextRandom() / 32767.0;
        m.periods[i] = std::floor(NextRandom() / 32767.0 * 30 + 10) * 25;
    }
    // Walk the multiples of the x period until y and z divide one; the product bounds the walk.
    m.cycleLength = m.periods[0];
    for (;;) {
        if (m.periods[0] * m.periods[1] * m.periods[2] <= m.cycleLength) break;
        const double q1 = m.cycleLength / m.periods[1];
        const double q2 = m.cycleLength / m.periods[2];
        if (q1 == std::floor(q1) && q2 == std::floor(q2)) break;
        m.cycleLength += m.periods[0];
    }
}

void StartFirstCycle() {
    motionSchedule.toColour[0] = 0;
    motionSchedule.toColour[1] = 1;
    motionSchedule.toColour[2] = 0;
    StartCycle();
}

LineColour StepMotion() {
    MotionSchedule& m = motionSchedule;
    for (int i = 0; i < 3; ++i)
        m.angles[i] += 5 * std::sin(6.283185307179586 * m.frameCount / m.periods[i]);
    m.frameCount += 1;
    const double t = m.frameCount / m.cycleLength;
    const LineColour colour = {(m.toColour[0] - m.fromColour[0]) * t + m.fromColour[0],
                               (m.toColour[1] - m.fromColour[1]) * t + m.fromColour[1],
                               (m.toColour[2] - m.fromColour[2]) * t + m.fromColour[2]};
    // The cycle is complete: restart from orientation zero with fresh periods and a new target.
    if (m.frameCount == m.cycleLength) StartCycle();
    return colour;
}

std::uint32_t ClockSeed(unsigned minute, unsigned second, unsigned milliseconds) {
    return minute + second + milliseconds;
}
