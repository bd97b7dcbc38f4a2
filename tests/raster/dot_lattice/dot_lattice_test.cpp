// The lattice drawn into dots as the renderer draws it with Mesa: not to the pixel, but every lit
// dot within one dot of a lit pixel and the other way round, and about as many of each.
#include <gtest/gtest.h>

#include <string>

#include "child_process.h"
#include "dot_frame.h"
#include "picture_files.h"
#include "raster/dot_lattice.h"

namespace {

using linuxtest::Rgba;
using linuxtest::TemporaryFolder;

bool PixelLit(const Rgba& picture, int x, int y) {
    const std::uint8_t* p = &picture.pixels[(std::size_t(y) * picture.width + x) * 4];
    return p[0] | p[1] | p[2];
}

// The share of the lit points of one picture that have a lit point of the other within one dot.
template <typename LitA, typename LitB>
double ShareNear(int width, int height, LitA litA, LitB litB, int* count) {
    int lit = 0, near = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!litA(x, y)) continue;
            ++lit;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    found = nx >= 0 && ny >= 0 && nx < width && ny < height && litB(nx, ny);
                }
            near += found;
        }
    *count = lit;
    return lit ? double(near) / lit : 1;
}

// Sizes of a terminal's dot grids (80x24 and 100x30 in braille, 80x24 in cells), seeds and
// frames: late frames turn the block far from its start, where the near plane cuts other lines.
struct Case {
    std::uint32_t seed;
    int frame, width, height;
};
const Case kCases[] = {
    {7, 30, 160, 96}, {1234, 2500, 200, 120}, {7, 900, 80, 48}, {99, 12000, 160, 96}};

TEST(DotLattice, EveryLitDotIsWithinOneDotOfTheRenderersPicture) {
    TemporaryFolder folder;
    for (const Case& c : kCases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE("seed " + std::to_string(c.seed) + " frame " + std::to_string(c.frame) +
                     " at " + size);
        const std::string path = folder / "frame.png";
        const linuxtest::Finished done =
            linuxtest::Run({VORTIGRID_RENDER_PATH, "--seed", std::to_string(c.seed), "--frame",
                            std::to_string(c.frame), "--size", size, "-o", path});
        ASSERT_EQ(done.code, 0) << done.err;
        Rgba picture;
        ASSERT_TRUE(linuxtest::ReadPng(path, &picture));
        const DotGrid grid = DotsOfFrame(c.seed, c.frame, c.width, c.height);
        auto dotLit = [&](int x, int y) { return grid.Lit(x, y); };
        auto pixelLit = [&](int x, int y) { return PixelLit(picture, x, y); };
        int dots = 0, pixels = 0;
        const double dotsNear = ShareNear(c.width, c.height, dotLit, pixelLit, &dots);
        const double pixelsNear = ShareNear(c.width, c.height, pixelLit, dotLit, &pixels);
        EXPECT_GE(dotsNear, 0.995) << dots << " lit dots";
        EXPECT_GE(pixelsNear, 0.995) << pixels << " lit pixels";
        EXPECT_GT(pixels, 0);
        EXPECT_NEAR(dots, pixels, 0.03 * pixels);
    }
}

// A segment from in front of the camera to behind it, drawn both ways: the near plane (eye z = -1)
// cuts it where x is -0.6, so it spans x from -0.5 to -0.6 on screen, on the middle row, and
// lights nothing else.
TEST(DotLattice, ASegmentThroughTheNearPlaneIsCutThere) {
    const double front[3] = {-1, 0, -2}, behind[3] = {1, 0, 3};
    for (const bool fromFront : {true, false}) {
        SCOPED_TRACE(fromFront ? "from the front" : "from behind");
        DotGrid grid;
        grid.Resize(200, 21);
        const std::uint8_t add[3] = {10, 20, 30};
        DrawDotSegment(fromFront ? front : behind, fromFront ? behind : front, add, &grid);
        int lit = 0;
        for (int y = 0; y < grid.height; ++y)
            for (int x = 0; x < grid.width; ++x) {
                if (!grid.Lit(x, y)) continue;
                ++lit;
                EXPECT_EQ(y, 10) << "x " << x;
                // Window x = (ndc + 1) * 100: from 50 to 40.
                EXPECT_GE(x, 39);
                EXPECT_LE(x, 50);
                EXPECT_EQ(grid.At(x, y)[2], 30);
            }
        EXPECT_GE(lit, 9);
        EXPECT_LE(lit, 11);
    }
}

// Additive at a quarter of the colour, clamped: a dot drawn over and over ends at 255.
TEST(DotLattice, OverlappingSegmentsAddAndClampAt255) {
    DotGrid grid;
    grid.Resize(20, 20);
    const double from[3] = {-0.5, 0.01, -1.5}, to[3] = {0.5, 0.01, -1.5};
    const std::uint8_t add[3] = {64, 100, 0};
    DrawDotSegment(from, to, add, &grid);
    EXPECT_EQ(grid.At(10, 9)[0] + grid.At(10, 10)[0], 64);
    for (int i = 0; i < 4; ++i) DrawDotSegment(from, to, add, &grid);
    const std::uint8_t* dot = grid.Lit(10, 9) ? grid.At(10, 9) : grid.At(10, 10);
    EXPECT_EQ(dot[0], 255);
    EXPECT_EQ(dot[1], 255);
    EXPECT_EQ(dot[2], 0);
}

}  // namespace
