// The lattice: fixed OpenGL state for a fresh context, the projection for a drawing area, and one
// frame of 1000 additive square outlines turned by the schedule's angles.
#pragma once

void SetProjection(int width, int height);
void PrepareScene();
void DrawFrame();
