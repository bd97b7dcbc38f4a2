// The schedule as the program computes it, after a long run: on 32-bit Windows the x87 unit must
// round every operation as double arithmetic does, or the angles and colours drift from the other
// programs' in the last bits. Two million frames cover several whole cycles of every seed here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/motion.h"

namespace {

constexpr long kFrames = 2000000;

struct LongRun {
    std::uint32_t seed;
    double periods[3];
    double cycleLength;
    double frameCount;
    double angles[3];
    double colour[3];  // returned by the last step
};

// Written by precision_reference.py (the independent reference of the native schedule test).
const LongRun kLongRuns[] = {
    {0,
     {650, 700, 950},
     172900,
     99425,
     {0x1.f41da90f9c662p+3, 0x1.ad1d3956ad781p+3, 0x1.24e3d34ddc6cbp+10},
     {0x1.9a5f9b34c62e5p-1, 0x1.6e9e7c41db58ap-1, 0x1.31d5157cdc5abp-1}},
    {1,
     {450, 750, 775},
     69750,
     47600,
     {0x1.2a5f66b0a721dp+8, 0x1.2705f6f8247f0p+10, 0x1.20af34a60c876p+10},
     {0x1.3b05251c752a0p-2, 0x1.3b87381c919f6p-1, 0x1.2618d2e463894p-1}},
    {42,
     {925, 625, 900},
     832500,
     479225,
     {0x1.7103bca81b9f0p+6, 0x1.d49ef3074779fp+8, 0x1.6344bb9201bcap+10},
     {0x1.a01f29fadc5ecp-2, 0x1.09e303898299ap-1, 0x1.b2afc4d2d27eep-2}},
    {879,
     {950, 700, 825},
     438900,
     341275,
     {0x1.598815b865c8fp+9, 0x1.132ab51cf890ap+10, 0x1.ed773bd8ee070p+9},
     {0x1.610f0fc072e98p-1, 0x1.ae5c44570295ap-1, 0x1.adfaed9abf9ecp-1}},
    {1117,
     {625, 475, 875},
     83125,
     80250,
     {0x1.c1208999c4db8p+9, 0x1.54aca876ed8ecp+4, 0x1.aad6d93ac4f01p+9},
     {0x1.6304a6782b727p-3, 0x1.1edcb51007f5cp-5, 0x1.e98abad4c9330p-1}},
};

// The angles in the reference above come from Linux's sin. The Windows programs' sin is MinGW's,
// the x87 fsin, whose argument reduction is less exact near multiples of pi: where a whole period
// brings an angle back to about 0 (1e-14 degrees) its last bits differ, and now and then that
// carries into the next frame's rounding. Two million frames gather about 1e-12 degrees of it.
constexpr double kLinuxSinDrift = 1e-9;

// The same schedule once more, written from its formulas in plain double arithmetic (SSE2, on
// either side) with the same sin: what every operation must give when rounded as a double.
#define DOUBLE_ARITHMETIC __attribute__((target("sse2,fpmath=sse"), noinline))

struct Reference {
    std::uint32_t state;
    double periods[3], cycleLength, frameCount, angles[3], from[3], to[3];
};

DOUBLE_ARITHMETIC int ReferenceRandom(Reference& r) {
    r.state = r.state * 214013u + 2531011u;
    return static_cast<int>((r.state >> 16) & 0x7FFF);
}

DOUBLE_ARITHMETIC void ReferenceCycle(Reference& r) {
    for (int i = 0; i < 3; ++i) {
        r.angles[i] = 0;
        r.from[i] = r.to[i];
        r.to[i] = ReferenceRandom(r) / 32767.0;
        r.periods[i] = std::floor(ReferenceRandom(r) / 32767.0 * 30 + 10) * 25;
    }
    r.frameCount = 0;
    r.cycleLength = r.periods[0];
    while (std::fmod(r.cycleLength, r.periods[1]) != 0 ||
           std::fmod(r.cycleLength, r.periods[2]) != 0)
        r.cycleLength += r.periods[0];
}

DOUBLE_ARITHMETIC void ReferenceRun(std::uint32_t seed, long frames, Reference& r, double* colour) {
    r = Reference{};
    r.state = seed;
    r.to[1] = 1;
    ReferenceCycle(r);
    for (long f = 0; f < frames; ++f) {
        for (int i = 0; i < 3; ++i)
            r.angles[i] += 5 * std::sin(6.283185307179586 * r.frameCount / r.periods[i]);
        r.frameCount += 1;
        const double t = r.frameCount / r.cycleLength;
        for (int c = 0; c < 3; ++c) colour[c] = (r.to[c] - r.from[c]) * t + r.from[c];
        if (r.frameCount == r.cycleLength) ReferenceCycle(r);
    }
}

#if defined(__i386__)
// (The x86-64 programs compute doubles in SSE2 registers, which round as doubles do.)
TEST(SchedulePrecision, TheX87RoundsToDoublesFromTheStart) {
    unsigned short control;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    EXPECT_EQ(control & 0x0300, 0x0200) << "precision control: 0x200 is 53 bits, 0x300 is 64";
}
#endif

TEST(SchedulePrecision, TwoMillionFramesComeOutAsInDoubleArithmetic) {
    for (const LongRun& run : kLongRuns) {
        SCOPED_TRACE(testing::Message() << "seed " << run.seed);
        SeedRandom(run.seed);
        StartFirstCycle();
        LineColour colour = {};
        for (long f = 0; f < kFrames; ++f) colour = StepMotion();
        const MotionSchedule& m = motionSchedule;

        // Exact in any arithmetic that rounds as doubles do, whatever the sin.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(m.periods[i], run.periods[i]) << "axis " << i;
        EXPECT_EQ(m.cycleLength, run.cycleLength);
        EXPECT_EQ(m.frameCount, run.frameCount);
        const double got[3] = {colour.red, colour.green, colour.blue};
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(got[c], run.colour[c]) << "channel " << c << ": " << std::hexfloat << got[c]
                                             << " against " << run.colour[c];

        Reference reference;
        double referenceColour[3];
        ReferenceRun(run.seed, kFrames, reference, referenceColour);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(m.angles[i], reference.angles[i])
                << "axis " << i << ": " << std::hexfloat << m.angles[i] << " against "
                << reference.angles[i];
            EXPECT_NEAR(m.angles[i], run.angles[i], kLinuxSinDrift) << "axis " << i;
        }
        for (int c = 0; c < 3; ++c) EXPECT_EQ(referenceColour[c], run.colour[c]) << "reference";
    }
}

}  // namespace
