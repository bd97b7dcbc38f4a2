// The motion and colour schedule: three sine-driven rotation speeds, a cycle that lasts the least
// common multiple of their periods, and a colour that drifts across each cycle. Pure arithmetic on
// doubles; no OS or graphics header belongs here.
#pragma once

#include <cstdint>

struct MotionSchedule {
    double periods[3] = {0, 0, 0};     // frames, multiples of 25 in 250..1000, axis order x, y, z
    double cycleLength = 0;            // lcm of the three periods, in frames
    double frameCount = 0;             // frames elapsed in the current cycle
    double angles[3] = {0, 0, 0};      // degrees, not reduced modulo 360
    double fromColour[3] = {0, 0, 0};  // red, green, blue at the start of the cycle
    double toColour[3] = {0, 0, 0};    // red, green, blue reached at the end of the cycle
};

struct LineColour {
    double red, green, blue;
};

extern MotionSchedule motionSchedule;

void SeedRandom(std::uint32_t seed);
int NextRandom();  // 0..32767
void StartCycle();
// The first cycle of a fresh scene: it starts from pure green.
void StartFirstCycle();
LineColour StepMotion();

// The seed a render context takes from the clock: minute + second + milliseconds (0..1117). The
// hour and the date take no part.
std::uint32_t ClockSeed(unsigned minute, unsigned second, unsigned milliseconds);
