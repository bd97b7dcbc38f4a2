// The scene as the Linux programs drive it, in the shape of a classic X11 screen module: start it
// for a drawing area, re-fit it when the area changes size, draw one frame. The caller owns the
// window or offscreen surface, the event loop and the clock, and has an OpenGL context current.
#pragma once

#include <cstdint>

#include "scene/motion.h"
#include "scene/platform.h"

struct LatticeModule {
    int width = 0, height = 0;  // the drawing area the projection fits
    std::uint64_t frames = 0;   // frames stepped since the start, as the saver counts them
};

extern LatticeModule latticeModule;

// Seeds the schedule, fits the projection to the area and places the camera (PrepareScene).
// Frames are presented on surface; none means offscreen.
void StartLattice(std::uint32_t seed, int width, int height, NativeSurface* surface);
// The schedule alone, seeded and in its first cycle, for frames drawn elsewhere (StepLatticeFrame
// and DrawLattice on a context of another thread); no context needed.
void StartSchedule(std::uint32_t seed);
// A new size for the drawing area. The view stays the saver's: the camera placed at the start is
// kept, only the viewport and projection change.
void RefitLattice(int width, int height);
// One step of the schedule and one frame drawn and presented.
void DrawLatticeFrame();
// Steps of the schedule with nothing drawn: the motion only depends on how many frames passed.
void SkipLatticeFrames(std::uint64_t count);

// What one frame shows: the schedule's angles and colour right after that frame's step.
struct LatticeFrame {
    double angles[3];
    LineColour colour;
};
// One step of the schedule, nothing drawn: the values DrawLatticeFrame would have drawn, for a
// context on another thread to draw with DrawLattice.
LatticeFrame StepLatticeFrame();

// The seed the Windows program takes from the clock: minute + second + milliseconds of UTC.
std::uint32_t SeedFromClock();
