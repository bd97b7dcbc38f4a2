// The frames that the native offscreen drawing and the drawing in a real window under Wine must
// agree on, and the one way both sides bring the schedule to each of them.
#pragma once

#include <cstdint>
#include <string>

#include "core/motion.h"
#include "core/surface.h"
#include "gl/lattice.h"

struct FrameCase {
    int width, height;  // the drawing area
    std::uint32_t seed;
    int steps;  // schedule steps taken after PrepareScene before the frame is drawn
};

inline constexpr FrameCase kFrameCases[] = {
    {320, 240, 879, 0},  // the first frame: orientation zero
    {320, 240, 879, 5000},  {200, 200, 1117, 40000},
    {640, 360, 879, 88250},  // 500 frames into the second cycle
    {150, 300, 2, 123456},
};

// What a reference file holds before its pixels: the size and the angles the frame was drawn at.
struct FrameHeader {
    char magic[8];
    std::uint32_t width, height;
    double angles[3];
};
inline constexpr char kFrameMagic[8] = "VGFRAME";

inline std::string FrameFileName(const FrameCase& c) {
    return "frame_" + std::to_string(c.width) + "x" + std::to_string(c.height) + "_seed" +
           std::to_string(c.seed) + "_step" + std::to_string(c.steps) + ".rgba";
}

// On a surface of the case's size, with a context current.
inline void DrawCaseFrame(const FrameCase& c, DrawingSurface& surface) {
    SeedRandom(c.seed);
    PrepareScene(surface);
    for (int step = 0; step < c.steps; ++step) StepMotion();
    DrawFrame(surface);
}
