// The lattice's frame K of a seed drawn into dots, as the terminal saver and the renderer take
// it: the schedule seeded, in its first cycle, stepped K times.
#pragma once

#include <cstdint>

#include "core/motion.h"
#include "raster/dot_lattice.h"

inline DotGrid DotsOfFrame(std::uint32_t seed, int frame, int width, int height) {
    SeedRandom(seed);
    StartFirstCycle();
    LatticeFrame drawn{};
    for (int i = 0; i < frame; ++i) drawn = NextLatticeFrame();
    DotGrid grid;
    grid.Resize(width, height);
    DrawDotLattice(drawn, &grid);
    return grid;
}
