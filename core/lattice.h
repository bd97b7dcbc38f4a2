// The lattice as data, for any drawing interface: 10 x 10 x 10 square outlines two units apart,
// seen from a camera 10 units back through a frustum whose horizontal field is fixed at 90
// degrees, the whole block turned about x, then y, then z by the schedule's angles. Lines are
// blended additively at a quarter of the frame's colour.
#pragma once

#include "core/motion.h"

constexpr int kLatticeSide = 10;        // squares along each axis
constexpr double kLatticeSpacing = 2;   // between neighbouring squares, along each axis
constexpr double kLatticeOrigin = -10;  // the first square's offset on each axis
constexpr double kLineAlpha = 0.25;     // each line adds this much of the frame's colour
constexpr double kCameraOffset[3] = {0, 0, -10};
constexpr LineColour kFirstColour = {0, 1, 0};  // the colour before the first frame

// One square's corners in drawing order, in the square's own frame: facing +z, one unit ahead.
constexpr double kSquareCorners[4][3] = {{1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}};

struct Frustum {
    double left, right, bottom, top, nearPlane, farPlane;
};

// The projection for a drawing area. A zero width is not guarded: the frustum becomes non-finite
// and the area shows nothing.
Frustum ProjectionFor(int width, int height);

// What one frame draws: its lines' colour and the turns, read after the schedule's step.
struct LatticeFrame {
    LineColour colour;
    double angles[3];  // degrees, about x, y and z
};

// One step of the schedule and the frame it gives.
LatticeFrame NextLatticeFrame();

// The model-view transform of a frame, column-major as OpenGL keeps it: the camera, the turns
// about x, y and z, and the move to the first square. Square (i, j, k)'s corners are then placed
// by adding kLatticeSpacing times (i, j, k) before this transform.
void LatticeTransform(const double angles[3], double matrix[16]);
