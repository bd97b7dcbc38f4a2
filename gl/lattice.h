// The core's lattice drawn with OpenGL 1.1, shared by the native front ends: fixed state for a
// fresh context, the projection for a drawing area, and one frame of 1000 additive square
// outlines, presented on the front end's surface. The caller has a context current.
#pragma once

#include "core/lattice.h"
#include "core/surface.h"

// The viewport and frustum for the area; leaves the model-view matrix current and identity.
void SetProjection(int width, int height);
// The projection for an area of width x height, the blending and line state, and the camera: a
// fresh context's state. It touches no schedule, so contexts on other threads can be prepared.
void PrepareDrawing(int width, int height);
// PrepareDrawing for the surface's size, and the schedule's first cycle.
void PrepareScene(const DrawingSurface& surface);
// Clears, takes the schedule's next step, draws the lattice, and presents on the surface.
void DrawFrame(DrawingSurface& surface);
// The lattice of one frame alone: no clear, no flush, no present.
void DrawLattice(const LatticeFrame& frame);
