// The core's lattice drawn on the CPU into a grid of dots, as OpenGL 1.1 draws it with the
// renderer's state: every square's four edges clipped against the frustum in clip space (the
// camera sits inside the lattice, so the near plane cuts many of them), projected, and rasterised
// one dot wide as aliased lines are, each dot adding a quarter of the frame's colour and clamped
// at 255 as additive blending does. For programs that draw without a graphics library; portable
// C++, no platform header.
#pragma once

#include <cstdint>
#include <vector>

#include "core/lattice.h"

// Rows top down, as pictures are stored; 3 bytes a dot (red, green, blue).
struct DotGrid {
    int width = 0, height = 0;
    std::vector<std::uint8_t> dots;

    void Resize(int newWidth, int newHeight);
    void Clear();
    const std::uint8_t* At(int x, int y) const { return &dots[(std::size_t(y) * width + x) * 3]; }
    bool Lit(int x, int y) const {
        const std::uint8_t* dot = At(x, y);
        return dot[0] | dot[1] | dot[2];
    }
};

// Clears the grid and draws the frame's lattice into it, fitted to its size as ProjectionFor fits
// a drawing area.
void DrawDotLattice(const LatticeFrame& frame, DotGrid* grid);

// One segment between two points in eye space (the camera at the origin, looking down -z), with
// the grid's projection, adding the given amount to each dot it lights. The lattice is drawn
// with this; it is declared for the tests' own segments.
void DrawDotSegment(const double from[3], const double to[3], const std::uint8_t add[3],
                    DotGrid* grid);
