/*
 * Runs the lattice for a front end and counts its frames, whether they are drawn here, skipped or
 * handed out as data. A start call comes first, because it resets the count and seeds the
 * generator that the first cycle draws from.
 */
#include "linux/common/lattice_module.h"

#include <ctime>

#include "scene/lattice.h"
#include "scene/motion.h"
#include "scene/render_target.h"

LatticeModule latticeModule;

void StartLattice(std::uint32_t seed, int width, int height, NativeSurface* surface) {
    latticeModule = LatticeModule{width, height, 0};
    renderTarget.deviceContext = surface;
    renderTarget.clientWidth = width;
    renderTarget.clientHeight = height;
    SeedRandom(seed);
    PrepareScene();
}

void StartSchedule(std::uint32_t seed) {
    latticeModule = LatticeModule{};
    SeedRandom(seed);
    StartFirstCycle();
}

void RefitLattice(int width, int height) {
    if (width == latticeModule.width && height == latticeModule.height) return;
    latticeModule.width = width;
    latticeModule.height = height;
    // SetProjection also resets the model-view matrix, which holds the camera.
    GLdouble camera[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, camera);
    SetProjection(width, height);
    // SetProjection leaves the model-view matrix selected, so this load puts the camera back
    // there.
    glLoadMatrixd(camera);
}

void DrawLatticeFrame() {
    DrawFrame();
    ++latticeModule.frames;
}

void SkipLatticeFrames(std::uint64_t count) {
    // Angles accumulate and finished cycles draw new random periods, so skipping has to take every
    // step in turn.
    for (std::uint64_t i = 0; i < count; ++i) StepMotion();
    latticeModule.frames += count;
}

LatticeFrame StepLatticeFrame() {
    LatticeFrame frame;
    frame.colour = StepMotion();
    for (int i = 0; i < 3; ++i) frame.angles[i] = motionSchedule.angles[i];
    ++latticeModule.frames;
    return frame;
}

std::uint32_t SeedFromClock() {
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm utc = {};
    gmtime_r(&now.tv_sec, &utc);
    // 12 minutes, 30 seconds and 250 ms give 292.
    return ClockSeed(static_cast<unsigned>(utc.tm_min), static_cast<unsigned>(utc.tm_sec),
                     static_cast<unsigned>(now.tv_nsec / 1000000));
}
