/*
 * Keeps one global scene, a surface pointer and a frame count, and steps it through the shared
 * schedule. Call StartLattice before drawing or refitting, as both dereference the surface it
 * stores; after StartSchedule that pointer is null and only the stepping calls work.
 */
#include "linux_common/lattice_module.h"

#include <GL/gl.h>

#include "core/motion.h"
#include "gl/lattice.h"

LatticeModule latticeModule;

void StartLattice(std::uint32_t seed, DrawingSurface& surface) {
    latticeModule = LatticeModule{&surface, 0};
    SeedRandom(seed);
    PrepareScene(surface);
}

void StartSchedule(std::uint32_t seed) {
    latticeModule = LatticeModule{};
    SeedRandom(seed);
    StartFirstCycle();
}

void RefitLattice(int width, int height) {
    DrawingSurface& surface = *latticeModule.surface;
    if (width == surface.width && height == surface.height) return;
    surface.width = width;
    surface.height = height;
    // SetProjection also resets the model-view matrix, which holds the camera.
    GLdouble camera[16];
    // glLoadMatrixd below writes to whichever matrix is current, so this relies on SetProjection
    // leaving the model-view one selected.
    glGetDoublev(GL_MODELVIEW_MATRIX, camera);
    SetProjection(width, height);
    glLoadMatrixd(camera);
}

void DrawLatticeFrame() {
    DrawFrame(*latticeModule.surface);
    ++latticeModule.frames;
}

void SkipLatticeFrames(std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) StepMotion();
    latticeModule.frames += count;
}

LatticeFrame StepLatticeFrame() {
    ++latticeModule.frames;
    return NextLatticeFrame();
}
