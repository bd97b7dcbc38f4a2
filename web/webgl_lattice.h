// The lattice drawn with WebGL 1: the 1000 squares' outlines as one line list, the camera, the
// frustum and the turns as one matrix, blended additively as the native programs blend.
#pragma once

#include "core/lattice.h"

// Compiles the shaders and uploads the lines, into the current WebGL context; again after the
// context was lost and restored, when everything made before is gone. False when the context
// refuses (the caller says so on the page).
bool PrepareWebLattice();

// Clears the drawing buffer of bufferWidth x bufferHeight pixels and draws the frame's lines into
// all of it, with the projection of a view of shapeWidth x shapeHeight: a browser may give a
// smaller buffer than the canvas asked for, and the view keeps the canvas's shape on screen.
void DrawWebLattice(const LatticeFrame& frame, int bufferWidth, int bufferHeight, int shapeWidth,
                    int shapeHeight);

// The buffer is the view's own size.
inline void DrawWebLattice(const LatticeFrame& frame, int width, int height) {
    DrawWebLattice(frame, width, height, width, height);
}
