// The lattice as data, for a drawing interface without a matrix stack or quads: where the squares'
// corners lie, the frustum for a drawing area, and one frame's turns as a single transform. It
// says in numbers what scene/lattice.cpp draws with OpenGL 1.1 calls.
#pragma once

#include "scene/motion.h"

constexpr int kLatticeSide = 10;        // squares along each axis
constexpr double kLatticeSpacing = 2;   // between neighbouring squares, along each axis
constexpr double kLatticeOrigin = -10;  // the first square's offset on each axis
constexpr double kLineAlpha = 0.25;     // each line adds this much of the frame's colour
constexpr double kCameraOffset[3] = {0, 0, -10};

// One square's corners in drawing order, in the square's own frame: facing +z, one unit ahead.
constexpr double kSquareCorners[4][3] = {{1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}};

struct Frustum {
    double left, right, bottom, top, nearPlane, farPlane;
};

// The projection for a drawing area: the horizontal half-extent is fixed at 1 (90 degrees), the
// vertical one follows the aspect.
Frustum ProjectionFor(int width, int height);

// What one frame draws: its lines' colour and the turns, read after the schedule's step.
struct LatticeFrame {
    LineColour colour;
    double angles[3];  // degrees, about x, y and z
};

// One step of the schedule and the frame it gives.
LatticeFrame NextLatticeFrame();

// The model-view transform of a frame, column-major: the camera, the turns about x, y and z, and
// the move to the first square. Square (i, j, k)'s corners are placed by adding kLatticeSpacing
// times (i, j, k) before this transform.
void LatticeTransform(const double angles[3], double matrix[16]);
