/*
 * Draws the lattice through OpenGL's fixed-function matrix stack. Preparation leaves the camera
 * move in the model-view matrix, and each frame pushes a copy, turns and shifts it, then pops back
 * to the camera. Preparation must therefore run on a current context before the first frame, and
 * calling SetProjection alone afterwards wipes the camera.
 */
#include "gl/lattice.h"

#include <GL/gl.h>

void SetProjection(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const Frustum f = ProjectionFor(width, height);
    glFrustum(f.left, f.right, f.bottom, f.top, f.nearPlane, f.farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void PrepareDrawing(int width, int height) {
    SetProjection(width, height);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    glColor4d(kFirstColour.red, kFirstColour.green, kFirstColour.blue, kLineAlpha);
    // The camera; every frame brackets its own transformations, so this persists.
    glTranslated(kCameraOffset[0], kCameraOffset[1], kCameraOffset[2]);
}

void PrepareScene(const DrawingSurface& surface) {
    PrepareDrawing(surface.width, surface.height);
    StartFirstCycle();
}

void DrawLattice(const LatticeFrame& frame) {
    glColor4d(frame.colour.red, frame.colour.green, frame.colour.blue, kLineAlpha);
    glPushMatrix();
    // Each call multiplies on the right, so a corner is moved to its place first, then turned
    // about z, y and finally x.
    glRotated(frame.angles[0], 1, 0, 0);
    glRotated(frame.angles[1], 0, 1, 0);
    glRotated(frame.angles[2], 0, 0, 1);
    glTranslated(kLatticeOrigin, kLatticeOrigin, kLatticeOrigin);
    for (int i = 0; i < kLatticeSide; ++i) {
        glPushMatrix();
        for (int j = 0; j < kLatticeSide; ++j) {
            glPushMatrix();
            for (int k = 0; k < kLatticeSide; ++k) {
                glBegin(GL_QUADS);
                for (const auto& corner : kSquareCorners)
                    glVertex3d(corner[0], corner[1], corner[2]);
                glEnd();
                glTranslated(0, 0, kLatticeSpacing);
            }
            // Ten steps have carried the matrix 20 units along z; popping returns to the row's
            // start before the move along y.
            glPopMatrix();
            glTranslated(0, kLatticeSpacing, 0);
        }
        glPopMatrix();
        glTranslated(kLatticeSpacing, 0, 0);
    }
    glPopMatrix();
}

void DrawFrame(DrawingSurface& surface) {
    glClear(GL_COLOR_BUFFER_BIT);
    DrawLattice(NextLatticeFrame());
    glFlush();
    PresentFrame(surface);
}
