#include "scene/lattice.h"

#include "scene/motion.h"
#include "scene/render_target.h"

void SetProjection(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The horizontal half-extent is fixed at 1 (90 degrees); the vertical one follows the aspect.
    // A zero width is not guarded: the frustum becomes non-finite and the area shows nothing.
    const double a = static_cast<double>(height) / width;
    glFrustum(-1, 1, -a, a, 1, 10000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void PrepareDrawing(int width, int height) {
    SetProjection(width, height);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    glColor4d(0, 1, 0, 0.25);
    // The camera, 10 units back; every frame brackets its own transformations, so this persists.
    glTranslated(0, 0, -10);
}

void PrepareScene() {
    PrepareDrawing(renderTarget.clientWidth, renderTarget.clientHeight);
    StartFirstCycle();
}

void DrawLattice(const double angles[3], LineColour colour) {
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4d(colour.red, colour.green, colour.blue, 0.25);
    glPushMatrix();
    glRotated(angles[0], 1, 0, 0);
    glRotated(angles[1], 0, 1, 0);
    glRotated(angles[2], 0, 0, 1);
    glTranslated(-10, -10, -10);
    for (int i = 0; i < 10; ++i) {
        glPushMatrix();
        for (int j = 0; j < 10; ++j) {
            glPushMatrix();
            for (int k = 0; k < 10; ++k) {
                glBegin(GL_QUADS);
                glVertex3d(1, 1, 1);
                glVertex3d(1, -1, 1);
                glVertex3d(-1, -1, 1);
                glVertex3d(-1, 1, 1);
                glEnd();
                glTranslated(0, 0, 2);
            }
            glPopMatrix();
            glTranslated(0, 2, 0);
        }
        glPopMatrix();
        glTranslated(2, 0, 0);
    }
    glPopMatrix();
}

void DrawFrame() {
    // The step comes first: the frame shows the angles and colour as they are after it.
    const LineColour colour = StepMotion();
    DrawLattice(motionSchedule.angles, colour);
    glFlush();
    SwapBuffers(renderTarget.deviceContext);
}
