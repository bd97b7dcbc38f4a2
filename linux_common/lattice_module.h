// The scene as the Linux programs drive it, in the shape of a classic X11 screen module: start it
// on a drawing surface, re-fit it when the area changes size, draw one frame. The caller owns the
// window or offscreen buffer, the event loop and the clock, and has an OpenGL context current.
#pragma once

#include <cstdint>

#include "core/lattice.h"
#include "core/surface.h"

struct LatticeModule {
    DrawingSurface* surface = nullptr;  // where frames go; its size is the area the projection fits
    std::uint64_t frames = 0;           // frames stepped since the start, as the saver counts them
};

extern LatticeModule latticeModule;

// Seeds the schedule, fits the projection to the surface and places the camera (PrepareScene).
// The surface must outlive the module's use.
void StartLattice(std::uint32_t seed, DrawingSurface& surface);
// The schedule alone, seeded and in its first cycle, for frames drawn on contexts of other
// threads (StepLatticeFrame, then DrawLattice there); no context needed.
void StartSchedule(std::uint32_t seed);
// A new size for the drawing area. The view stays the saver's: the camera placed at the start is
// kept, only the viewport and projection change.
void RefitLattice(int width, int height);
// One step of the schedule and one frame drawn and presented.
void DrawLatticeFrame();
// Steps of the schedule with nothing drawn: the motion only depends on how many frames passed.
void SkipLatticeFrames(std::uint64_t count);
// One step of the schedule, nothing drawn: the frame DrawLatticeFrame would have drawn.
LatticeFrame StepLatticeFrame();
