// The motion and colour schedule on its own: the random source, how draws become colours and
// periods, the cycle length search, and what happens at the ends of cycles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "core/clock_seed.h"
#include "core/motion.h"

namespace {

// The first seed from 0 up whose `position`-th draw (1-based) is `draw`, found by running the
// generator itself, so the cases below need no knowledge of its constants. A value turns up about
// once in 32768 seeds; a generator that never yields it fails here instead of searching forever.
bool FindSeedWhoseDraw(int position, int draw, std::uint32_t* found) {
    for (std::uint32_t seed = 0; seed < (1u << 24); ++seed) {
        SeedRandom(seed);
        int value = -1;
        for (int i = 0; i < position; ++i) value = NextRandom();
        if (value == draw) {
            *found = seed;
            return true;
        }
    }
    return false;
}

// A colour channel at the end of a cycle is (to - from) * 1 + from: two roundings of values no
// larger than 1, so it can miss `to` by up to one unit in the last place of 1.0 (a small `to`
// then by many units in its own last place).
constexpr double kLastBit = DBL_EPSILON;

// How far from orientation zero one frame before a cycle ends: the turn of a cycle's first frames,
// at most 5 sin(2 pi / 250), about 0.126 degrees.
constexpr double kOneFrameFromHome = 0.13;

TEST(RandomSource, ReproducesTheSequenceFromASeed) {
    struct Case {
        std::uint32_t seed;
        int draws[3];
    } cases[] = {
        {1, {41, 18467, 6334}},
        {0, {38, 7719, 21238}},
        {0xFFFFFFFFu, {35, 29739, 3374}},  // the first step wraps past 2^32
        {879, {2909, 18384, 27973}},
    };
    for (const Case& c : cases) {
        SeedRandom(c.seed);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(NextRandom(), c.draws[i]) << "seed " << c.seed << " draw " << i;
    }
}

TEST(RandomSource, ClockSeedAddsMinuteSecondAndMilliseconds) {
    struct Case {
        unsigned minute, second, milliseconds;
        std::uint32_t seed;
    } cases[] = {
        {34, 56, 789, 879},
        {0, 0, 0, 0},
        {59, 59, 999, 1117},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClockSeed(c.minute, c.second, c.milliseconds), c.seed)
            << c.minute << ":" << c.second << "." << c.milliseconds;
}

// The seed from the clock is the one of the UTC time it was taken at, read here through the C
// library's own calendar: every millisecond between a look before and one after is allowed.
TEST(RandomSource, SeedFromClockIsTheClockSeedOfTheTimeInUtc) {
    auto milliseconds = [] {
        timespec now = {};
        clock_gettime(CLOCK_REALTIME, &now);
        return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    };
    for (int attempt = 0; attempt < 20; ++attempt) {
        const long long before = milliseconds();
        const std::uint32_t seed = SeedFromClock();
        const long long after = milliseconds();
        std::set<std::uint32_t> allowed;
        for (long long t = before; t <= after; ++t) {
            const std::time_t seconds = static_cast<std::time_t>(t / 1000);
            std::tm utc = {};
            gmtime_r(&seconds, &utc);
            allowed.insert(ClockSeed(static_cast<unsigned>(utc.tm_min),
                                     static_cast<unsigned>(utc.tm_sec),
                                     static_cast<unsigned>(t % 1000)));
        }
        EXPECT_EQ(allowed.count(seed), 1u)
            << "seed " << seed << " between " << before << " and " << after << " ms";
    }
}

// Each of the six draws of a cycle, at the extremes of the generator's range, lands in its own
// field: red target, x period, green target, y period, blue target, z period.
TEST(StartCycle, MapsExtremeDrawsToColourAndPeriodInDrawOrder) {
    struct Case {
        int drawInCycle;  // 0, 2, 4: colour targets; 1, 3, 5: periods
        int draw;
        double expected;
    };
    std::vector<Case> cases;
    for (int axis = 0; axis < 3; ++axis) {
        cases.push_back({2 * axis, 0, 0.0});
        cases.push_back({2 * axis, 32767, 1.0});
        cases.push_back({2 * axis + 1, 0, 250});
        cases.push_back({2 * axis + 1, 32766, 975});  // only the very top draw reaches 1000
        cases.push_back({2 * axis + 1, 32767, 1000});
    }
    for (const Case& c : cases) {
        const int axis = c.drawInCycle / 2;
        std::uint32_t seed = 0;
        ASSERT_TRUE(FindSeedWhoseDraw(c.drawInCycle + 1, c.draw, &seed)) << "no draw " << c.draw;
        SeedRandom(seed);
        StartCycle();
        const double actual =
            c.drawInCycle % 2 == 0 ? motionSchedule.toColour[axis] : motionSchedule.periods[axis];
        EXPECT_EQ(actual, c.expected)
            << "draw " << c.draw << " as draw " << c.drawInCycle << " of the cycle";
    }
}

TEST(StartCycle, CycleLengthIsTheLeastCommonMultipleOfThePeriods) {
    struct Case {
        std::uint32_t seed;  // found by searching seeds for these periods
        double periods[3];
        double cycleLength;
    } cases[] = {
        {75819, {250, 275, 300}, 16500},
        {2609, {250, 250, 250}, 250},
        {12677, {600, 600, 600}, 600},
        {20494791, {925, 975, 1000}, 1443000},  // the longest cycle there is
    };
    for (const Case& c : cases) {
        SeedRandom(c.seed);
        StartCycle();
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(motionSchedule.periods[i], c.periods[i]) << "seed " << c.seed;
        EXPECT_EQ(motionSchedule.cycleLength, c.cycleLength) << "seed " << c.seed;
    }
}

TEST(StepMotion, FirstStepOfACycleTurnsNothingAndMovesTheColourOneFrame) {
    SeedRandom(75819);
    StartCycle();
    StartCycle();  // a cycle whose start colour is not all zero
    const MotionSchedule before = motionSchedule;
    const LineColour colour = StepMotion();
    const double got[3] = {colour.red, colour.green, colour.blue};
    const double t = 1 / before.cycleLength;
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(motionSchedule.angles[c], 0.0) << "axis " << c;
        const double from = before.fromColour[c], to = before.toColour[c];
        EXPECT_NEAR(got[c], (to - from) * t + from, kLastBit) << "channel " << c;
    }
    EXPECT_EQ(motionSchedule.frameCount, 1);
}

TEST(StepMotion, ExactlyCycleLengthStepsStartANewCycleAndHandTheColourOver) {
    SeedRandom(75819);  // periods 250, 275, 300: 16500 frames
    StartCycle();
    const MotionSchedule start = motionSchedule;
    const int length = static_cast<int>(start.cycleLength);
    for (int step = 1; step < length; ++step) StepMotion();

    // One frame short of the end the old cycle still runs, and the lattice is within one frame's
    // turn of its starting orientation.
    ASSERT_EQ(motionSchedule.frameCount, length - 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(motionSchedule.periods[i], start.periods[i]);
        EXPECT_LT(std::fabs(motionSchedule.angles[i]), kOneFrameFromHome) << "axis " << i;
    }

    const LineColour last = StepMotion();
    const double got[3] = {last.red, last.green, last.blue};
    EXPECT_EQ(motionSchedule.frameCount, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(motionSchedule.angles[i], 0.0) << "axis " << i;
        EXPECT_EQ(motionSchedule.fromColour[i], start.toColour[i]) << "channel " << i;
        EXPECT_NEAR(got[i], start.toColour[i], kLastBit) << "channel " << i;
    }

    // The new cycle took the next six draws, once.
    const MotionSchedule handedOver = motionSchedule;
    SeedRandom(75819);
    StartCycle();
    StartCycle();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(handedOver.periods[i], motionSchedule.periods[i]) << "axis " << i;
        EXPECT_EQ(handedOver.toColour[i], motionSchedule.toColour[i]) << "channel " << i;
    }
    EXPECT_EQ(handedOver.cycleLength, motionSchedule.cycleLength);
}

// The schedule against values worked out apart from this code: schedule_reference.py (in this
// folder) computes them from the published formulas in Python and printed the rows below, once.
// Every other case here predicts from the code itself, so a sign flipped in the turn or an axis
// paired with another axis's period would pass them all; it cannot pass these.
TEST(StepMotion, MatchesTheScheduleComputedIndependently) {
    struct Row {
        std::uint32_t seed;
        int frame;        // StepMotion calls since the scene was prepared
        double after[6];  // angles x, y, z, then the colour that call returned
    };
    const Row rows[] = {
        // seed 879: periods [650, 675, 750], cycle 87750 frames
        {879,
         1,
         {0.0, 0.0, 0.0, 1.0117190206914624e-06, 0.9999983326981832, 1.0919887869257662e-05}},
        {879,
         2,
         {0.0483314419804148, 0.04654144126908401, 0.04188741207385306, 2.0234380413829248e-06,
          0.9999966653963663, 2.1839775738515323e-05}},
        {879,
         137,
         {388.6133058085615, 378.30451313197204, 349.51461516500257, 0.00013860550583473036,
          0.9997715796510925, 0.0014960246380882997}},
        {879,
         1000,
         {1020.0670323868329, 1070.365900617851, 893.0762553885693, 0.0010117190206914625,
          0.9983326981831575, 0.010919887869257662}},
        // seed 75819: periods [250, 275, 300], cycle 16500 frames
        {75819,
         1,
         {0.0, 0.0, 0.0, 3.376456912026235e-05, 0.9999992139171802, 1.5693912297202193e-05}},
        {75819,
         2,
         {0.1256504772166874, 0.11422979371474802, 0.10471209941678479, 6.75291382405247e-05,
          0.9999984278343603, 3.1387824594404385e-05}},
        {75819,
         137,
         {389.6300766591793, 437.6142148794777, 467.9811083961724, 0.004625745969475942,
          0.9998923066536824, 0.0021500659847167006}},
        {75819,
         16499,
         {0.12565047721669598, 0.11422979371279862, 0.1047120994178819, 0.5570816259152085,
          0.9870304195555211, 0.258933858991539}},
        {75819, 16500, {0.0, 0.0, 0.0, 0.5571153904843288, 0.9870296334727012, 0.2589495529038362}},
        {75819, 16501, {0.0, 0.0, 0.0, 0.5571158949870081, 0.987028163815951, 0.25895062643255673}},
        {75819,
         16637,
         {316.08009528940175, 421.35363528089755, 323.9325277961481, 0.5571845073513952,
          0.986828290497922, 0.25909662633854846}},
    };
    std::uint32_t seed = 0;
    int done = 0;
    LineColour colour = {};
    for (const Row& row : rows) {
        if (row.seed != seed || row.frame < done) {
            // As the scene is prepared: all zero, a green target, then the first cycle.
            seed = row.seed;
            done = 0;
            motionSchedule = MotionSchedule{};
            motionSchedule.toColour[1] = 1;
            SeedRandom(seed);
            StartCycle();
        }
        while (done < row.frame) {
            colour = StepMotion();
            ++done;
        }
        SCOPED_TRACE(testing::Message() << "seed " << row.seed << ", frame " << row.frame);
        const double got[6] = {motionSchedule.angles[0],
                               motionSchedule.angles[1],
                               motionSchedule.angles[2],
                               colour.red,
                               colour.green,
                               colour.blue};
        // The sums run in the same order as the reference's, so only the last bits may differ.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], row.after[i], 1e-9) << "angle " << i;
        for (int i = 3; i < 6; ++i) EXPECT_NEAR(got[i], row.after[i], 1e-12) << "channel " << i - 3;
    }
}

// Many cycles in a row, with the schedule's invariants checked at every step and every cycle end.
TEST(StepMotion, KeepsItsInvariantsOverManyCycles) {
    SeedRandom(879);
    StartCycle();
    for (int cycle = 0; cycle < 100; ++cycle) {
        const MotionSchedule start = motionSchedule;
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        long long lcm = 1;
        for (int i = 0; i < 3; ++i) {
            const double p = start.periods[i];
            ASSERT_TRUE(p >= 250 && p <= 1000 && std::fmod(p, 25) == 0) << "period " << p;
            ASSERT_TRUE(start.toColour[i] >= 0 && start.toColour[i] <= 1) << start.toColour[i];
            lcm = std::lcm(lcm, static_cast<long long>(p));
        }
        ASSERT_EQ(start.cycleLength, static_cast<double>(lcm));

        // Checked on every step, reported once per cycle: per-step ASSERTs would dominate the run.
        const long long length = lcm;
        double fastest[3] = {0, 0, 0}, nearEnd[3] = {0, 0, 0};
        long long countWrongAt = 0, colourOutsideAt = 0;
        LineColour colour = {};
        for (long long frame = 1; frame <= length; ++frame) {
            double previous[3];
            for (int i = 0; i < 3; ++i) previous[i] = motionSchedule.angles[i];
            colour = StepMotion();
            if (frame == length) break;
            if (motionSchedule.frameCount != static_cast<double>(frame) && !countWrongAt)
                countWrongAt = frame;
            const double got[3] = {colour.red, colour.green, colour.blue};
            for (int i = 0; i < 3; ++i) {
                fastest[i] =
                    std::max(fastest[i], std::fabs(motionSchedule.angles[i] - previous[i]));
                const double low = std::min(start.fromColour[i], start.toColour[i]);
                const double high = std::max(start.fromColour[i], start.toColour[i]);
                if ((got[i] < low - kLastBit || got[i] > high + kLastBit) && !colourOutsideAt)
                    colourOutsideAt = frame;
            }
            if (frame == length - 1)
                for (int i = 0; i < 3; ++i) nearEnd[i] = motionSchedule.angles[i];
        }
        ASSERT_EQ(countWrongAt, 0) << "frame count wrong from frame " << countWrongAt;
        ASSERT_EQ(colourOutsideAt, 0) << "colour outside its cycle's range at " << colourOutsideAt;
        for (int i = 0; i < 3; ++i) {
            // The speed swings between -5 and +5 degrees a frame; one frame short of the end the
            // lattice is within one frame's turn of home.
            ASSERT_LE(fastest[i], 5 + 1e-9) << "axis " << i;
            ASSERT_GT(fastest[i], 4.99) << "axis " << i << " never reached full speed";
            ASSERT_LT(std::fabs(nearEnd[i]), kOneFrameFromHome) << "axis " << i;
        }

        // The cycle has ended: home, counter reset, colour handed over.
        const double got[3] = {colour.red, colour.green, colour.blue};
        ASSERT_EQ(motionSchedule.frameCount, 0);
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(motionSchedule.angles[i], 0.0) << "axis " << i;
            ASSERT_EQ(motionSchedule.fromColour[i], start.toColour[i]) << "channel " << i;
            ASSERT_NEAR(got[i], start.toColour[i], kLastBit) << "channel " << i;
        }
    }
}

}  // namespace
