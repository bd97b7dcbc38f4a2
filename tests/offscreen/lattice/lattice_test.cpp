// The lattice as Mesa really draws it, offscreen, read back pixel by pixel: where the planes of
// squares land for a given drawing area, what SetProjection leaves on the matrices, and additive
// blending.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/lattice.h"
#include "core/motion.h"
#include "gl/lattice.h"
#include "offscreen/offscreen_context.h"

namespace {

struct Box {
    int left = 0, bottom = 0, right = -1, top = -1;  // inclusive pixel indices, rows bottom up
    bool empty() const { return right < left; }
};

bool Lit(const std::vector<std::uint8_t>& pixels, int width, int x, int y) {
    const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    return p[0] | p[1] | p[2];
}

Box LitBox(const std::vector<std::uint8_t>& pixels, int width, int height) {
    Box box{width, height, -1, -1};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (Lit(pixels, width, x, y)) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.bottom = std::min(box.bottom, y);
                box.top = std::max(box.top, y);
            }
    return box;
}

// Vertical lines inside the box: runs of columns lit over at least half the box's height.
int VerticalLines(const std::vector<std::uint8_t>& pixels, int width, const Box& box) {
    int lines = 0;
    bool inLine = false;
    for (int x = box.left; x <= box.right; ++x) {
        int lit = 0;
        for (int y = box.bottom; y <= box.top; ++y) lit += Lit(pixels, width, x, y);
        const bool line = 2 * lit >= box.top - box.bottom + 1;
        lines += line && !inLine;
        inLine = line;
    }
    return lines;
}

// Keeps only what lies at least 18 units in front of the eye: at orientation zero, the farthest
// plane of squares alone (19 units away; the next one is 17). Given in eye coordinates.
void ClipToFarPlane() {
    glPushMatrix();
    glLoadIdentity();
    const GLdouble beyond18[4] = {0, 0, -1, -18};
    glClipPlane(GL_CLIP_PLANE0, beyond18);
    glPopMatrix();
    glEnable(GL_CLIP_PLANE0);
}

void Prepare(OffscreenContext& context, std::uint32_t seed) {
    SeedRandom(seed);
    PrepareScene(context.surface());
}

// Counts the frames presented on a surface, which then finishes them as the offscreen one does.
int presents = 0;
void CountPresent(DrawingSurface&) {
    ++presents;
    glFinish();
}

TEST(Lattice, FarPlaneSpansFromMinusElevenToNineNineteenthsOfTheHalfWidth) {
    struct Case {
        int width, height;
    } cases[] = {{380, 380}, {200, 100}, {100, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        OffscreenContext context(c.width, c.height);
        ASSERT_TRUE(context.current());
        Prepare(context, 1);
        ClipToFarPlane();
        DrawFrame(context.surface());  // the first step of a cycle turns nothing
        const std::vector<std::uint8_t> pixels = context.ReadPixels();
        const Box box = LitBox(pixels, c.width, c.height);
        ASSERT_FALSE(box.empty());

        // The horizontal field is fixed, so one model unit at the near plane is half the width in
        // pixels, vertically as well: the plane's squares stay square in any area.
        const double unit = c.width / 2.0;
        const double left = c.width / 2.0 - unit * 11 / 19, right = c.width / 2.0 + unit * 9 / 19;
        const double bottom = c.height / 2.0 - unit * 11 / 19, top = c.height / 2.0 + unit * 9 / 19;
        EXPECT_NEAR(box.left, std::max(left, 0.0), 1);
        EXPECT_NEAR(box.right, std::min(right, c.width - 1.0), 1);
        EXPECT_NEAR(box.bottom, std::max(bottom, 0.0), 1);
        EXPECT_NEAR(box.top, std::min(top, c.height - 1.0), 1);
        EXPECT_EQ(VerticalLines(pixels, c.width, box), 11) << "ten squares across, one plane";
    }
}

TEST(Lattice, LaterSetProjectionLeavesTheModelViewMatrixIdentity) {
    OffscreenContext context(320, 240);
    ASSERT_TRUE(context.current());
    Prepare(context, 1);
    for (int frame = 0; frame < 3; ++frame) DrawFrame(context.surface());

    // The camera placement survives the frames: each brackets its own transformations.
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], i == 14 ? -10.0 : i % 5 == 0 ? 1.0 : 0.0) << i;
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);

    SetProjection(200, 100);
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], i % 5 == 0 ? 1.0 : 0.0) << i;
    GLint mode = 0, viewport[4] = {};
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 200);
    EXPECT_EQ(viewport[3], 100);
}

TEST(Lattice, SameFrameDrawnTwiceWithoutClearingDoublesEveryLine) {
    OffscreenContext context(320, 240);
    ASSERT_TRUE(context.current());
    Prepare(context, 879);
    for (int frame = 0; frame < 500; ++frame) StepMotion();
    const MotionSchedule before = motionSchedule;
    const LineColour colour = StepMotion();
    motionSchedule = before;

    DrawingSurface counted = {320, 240, CountPresent};
    DrawFrame(counted);
    EXPECT_EQ(presents, 1);
    const std::vector<std::uint8_t> once = context.ReadPixels();
    // The same frame's lattice again over it, without DrawFrame's clear.
    motionSchedule = before;
    DrawLattice(NextLatticeFrame());
    glFinish();
    const std::vector<std::uint8_t> twice = context.ReadPixels();

    // A lone line adds a quarter of the colour: the faintest lit value of the strongest channel.
    const double channels[3] = {colour.red, colour.green, colour.blue};
    const int strongest = static_cast<int>(std::max_element(channels, channels + 3) - channels);
    int faintest = 256, lit = 0, saturated = 0;
    for (std::size_t p = 0; p < once.size(); p += 4) {
        if (once[p + strongest] != 0) {
            faintest = std::min<int>(faintest, once[p + strongest]);
            ++lit;
        }
        for (int c = 0; c < 3; ++c) {
            const int expected = std::min(255, 2 * once[p + c]);
            saturated += 2 * once[p + c] > 255;
            ASSERT_EQ(twice[p + c], expected) << "pixel " << p / 4 << " channel " << c;
        }
    }
    EXPECT_GT(lit, 1000);
    EXPECT_GT(saturated, 0) << "crossings should be bright enough to saturate";
    EXPECT_NEAR(faintest, 0.25 * channels[strongest] * 255, 1);
}

}  // namespace

// The core's transform, for front ends without a matrix stack, against the matrix OpenGL builds
// from the calls the drawing makes: the camera of PrepareScene, the three turns and the move to
// the first square.
TEST(Lattice, CoreTransformIsTheMatrixTheDrawingBuilds) {
    OffscreenContext context(64, 64);
    ASSERT_TRUE(context.current());
    const double turns[][3] = {{0, 0, 0}, {30, 0, 0}, {0, -75, 0}, {0, 0, 400}, {12.5, 233, -61}};
    for (const auto& angles : turns) {
        SCOPED_TRACE(std::to_string(angles[0]) + " " + std::to_string(angles[1]) + " " +
                     std::to_string(angles[2]));
        Prepare(context, 1);
        glRotated(angles[0], 1, 0, 0);
        glRotated(angles[1], 0, 1, 0);
        glRotated(angles[2], 0, 0, 1);
        glTranslated(kLatticeOrigin, kLatticeOrigin, kLatticeOrigin);
        GLdouble drawn[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, drawn);
        double core[16];
        LatticeTransform(angles, core);
        // Mesa keeps its matrices in single precision.
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(core[i], drawn[i], 1e-4) << i;
    }
}
