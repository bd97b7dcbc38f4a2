// The lattice drawn with WebGL 1: the 1000 squares' outlines as one line list, the camera, the
// frustum and the turns as one matrix, blended additively as the native programs blend.
#pragma once

#include "core/lattice.h"

// Compiles the shaders and uploads the lines, into the current WebGL context. False when the
// context refuses (the caller says so on the page).
bool PrepareWebLattice();

// Clears the drawing area of width x height pixels and draws the frame's lines into it.
void DrawWebLattice(const LatticeFrame& frame, int width, int height);
