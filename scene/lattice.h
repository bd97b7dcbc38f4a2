// The lattice: fixed OpenGL state for a fresh context, the projection for a drawing area, and one
// frame of 1000 additive square outlines turned by the schedule's angles.
#pragma once

#include "scene/motion.h"

void SetProjection(int width, int height);
// The fixed state of a fresh context for an area of width x height, camera included; touches no
// schedule, so a context of its own can be prepared on any thread.
void PrepareDrawing(int width, int height);
// PrepareDrawing for the render target's area, then the first cycle of the schedule.
void PrepareScene();
// One frame drawn, not presented, from the values given: the angles and colour the schedule had
// at that frame. Reads no global state.
void DrawLattice(const double angles[3], LineColour colour);
// One step of the schedule, its frame drawn and presented.
void DrawFrame();
