// What the lattice drawing asks of OpenGL, call by call: the fixed state of a fresh context and the
// exact sequence of one frame, counted from what the recording stand-in received.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "core/motion.h"
#include "gl/lattice.h"
#include "gl_recorder.h"

namespace {

// Presents are recorded with the surface's size, which tells which surface got the frame.
void RecordPresent(DrawingSurface& surface) {
    RecordCall("present", {double(surface.width), double(surface.height)});
}
DrawingSurface surface = {640, 480, RecordPresent};

void ExpectSameCalls(const std::vector<GlCall>& got, const std::vector<GlCall>& want) {
    for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) {
        if (!(got[i] == want[i])) {
            ADD_FAILURE() << "call " << i << " of " << want.size() << ": got " << got[i]
                          << ", expected " << want[i];
            return;
        }
    }
    EXPECT_EQ(got.size(), want.size()) << "number of calls";
}

// One frame as it must reach OpenGL, for the colour and angles of that frame's step.
std::vector<GlCall> ExpectedFrame(const LineColour& colour, const double angles[3]) {
    std::vector<GlCall> calls = {
        {"glClear", {GL_COLOR_BUFFER_BIT}},
        {"glColor4d", {colour.red, colour.green, colour.blue, 0.25}},
        {"glPushMatrix", {}},
        {"glRotated", {angles[0], 1, 0, 0}},
        {"glRotated", {angles[1], 0, 1, 0}},
        {"glRotated", {angles[2], 0, 0, 1}},
        {"glTranslated", {-10, -10, -10}},
    };
    for (int i = 0; i < 10; ++i) {
        calls.push_back({"glPushMatrix", {}});
        for (int j = 0; j < 10; ++j) {
            calls.push_back({"glPushMatrix", {}});
            for (int k = 0; k < 10; ++k) {
                calls.push_back({"glBegin", {GL_QUADS}});
                calls.push_back({"glVertex3d", {1, 1, 1}});
                calls.push_back({"glVertex3d", {1, -1, 1}});
                calls.push_back({"glVertex3d", {-1, -1, 1}});
                calls.push_back({"glVertex3d", {-1, 1, 1}});
                calls.push_back({"glEnd", {}});
                calls.push_back({"glTranslated", {0, 0, 2}});
            }
            calls.push_back({"glPopMatrix", {}});
            calls.push_back({"glTranslated", {0, 2, 0}});
        }
        calls.push_back({"glPopMatrix", {}});
        calls.push_back({"glTranslated", {2, 0, 0}});
    }
    calls.push_back({"glPopMatrix", {}});
    calls.push_back({"glFlush", {}});
    calls.push_back({"present", {640, 480}});
    return calls;
}

int Count(const std::vector<GlCall>& calls, const char* name) {
    int n = 0;
    for (const GlCall& call : calls) n += call.name == name;
    return n;
}

// The step the next frame will take, worked out on a copy of the schedule. The random state is
// set to a known value before the prediction and again before the real step, so that a cycle that
// ends on this frame draws the same next cycle both times.
struct Step {
    LineColour colour;
    MotionSchedule after;
};
Step PredictStep() {
    const MotionSchedule before = motionSchedule;
    SeedRandom(4242);
    Step step;
    step.colour = StepMotion();
    step.after = motionSchedule;
    motionSchedule = before;
    SeedRandom(4242);
    return step;
}

TEST(PrepareScene, SetsTheFixedStateAndStartsTheFirstCycleFromGreen) {
    struct Case {
        int width, height;
        double a;  // height / width
    } cases[] = {{640, 480, 0.75}, {200, 100, 0.5}, {100, 200, 2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        DrawingSurface area = {c.width, c.height, RecordPresent};
        // Left-overs of an earlier context that must not leak into the new first cycle.
        motionSchedule.toColour[0] = 0.3;
        motionSchedule.toColour[1] = 0.4;
        motionSchedule.toColour[2] = 0.5;
        motionSchedule.angles[1] = 123;
        motionSchedule.frameCount = 77;
        SeedRandom(1);
        ClearGlCalls();
        PrepareScene(area);
        ExpectSameCalls(RecordedGlCalls(),
                        {{"glViewport", {0, 0, double(c.width), double(c.height)}},
                         {"glMatrixMode", {GL_PROJECTION}},
                         {"glLoadIdentity", {}},
                         {"glFrustum", {-1, 1, -c.a, c.a, 1, 10000}},
                         {"glMatrixMode", {GL_MODELVIEW}},
                         {"glLoadIdentity", {}},
                         {"glPolygonMode", {GL_FRONT_AND_BACK, GL_LINE}},
                         {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE}},
                         {"glEnable", {GL_BLEND}},
                         {"glColor4d", {0, 1, 0, 0.25}},
                         {"glTranslated", {0, 0, -10}}});

        const MotionSchedule prepared = motionSchedule;
        EXPECT_EQ(prepared.fromColour[0], 0.0);
        EXPECT_EQ(prepared.fromColour[1], 1.0);
        EXPECT_EQ(prepared.fromColour[2], 0.0);
        EXPECT_EQ(prepared.frameCount, 0);
        for (double angle : prepared.angles) EXPECT_EQ(angle, 0.0);
        // Exactly one cycle was drawn, the first of the seeded sequence.
        SeedRandom(1);
        StartCycle();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(prepared.toColour[i], motionSchedule.toColour[i]);
            EXPECT_EQ(prepared.periods[i], motionSchedule.periods[i]);
        }
    }
}

TEST(DrawFrame, IssuesTheFrameInOrderWithDoublePrecisionCalls) {
    struct Case {
        const char* name;
        bool lastFrameOfCycle;
    } cases[] = {{"mid-cycle", false}, {"frame that completes the cycle", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeedRandom(879);
        PrepareScene(surface);
        for (int frame = 0; frame < 37; ++frame) DrawFrame(surface);
        if (c.lastFrameOfCycle) motionSchedule.frameCount = motionSchedule.cycleLength - 1;
        const double turned = motionSchedule.angles[0];
        ASSERT_NE(turned, 0.0) << "the lattice should have turned by now";

        const Step step = PredictStep();
        ClearGlCalls();
        DrawFrame(surface);
        const std::vector<GlCall>& calls = RecordedGlCalls();
        EXPECT_EQ(Count(calls, "glBegin"), 1000);
        EXPECT_EQ(Count(calls, "glVertex3d"), 4000);
        const double zero[3] = {0, 0, 0};
        // On the frame that completes a cycle the rotation is the new cycle's, already zero.
        ExpectSameCalls(calls,
                        ExpectedFrame(step.colour, c.lastFrameOfCycle ? zero : step.after.angles));
        EXPECT_EQ(motionSchedule.frameCount, step.after.frameCount);
    }
}

}  // namespace
