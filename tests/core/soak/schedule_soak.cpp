// A long run of the motion and colour schedule, checked at every frame and at every cycle end.
//
//   schedule_soak FRAMES [FIRST_SEED SEED_COUNT]
//
// The frames are shared out evenly over the seeds FIRST_SEED ... FIRST_SEED + SEED_COUNT - 1 (by
// default every seed the clock can give, 0 to 1117); each seed starts as a fresh render context
// does: the green start colour, then the first cycle. Every frame: the colour lies in [0, 1] and
// every angle is finite. Every cycle: its length is the least common multiple of its periods,
// computed here with integers; it ends after exactly that many frames, with the angles exactly 0
// again and the colour handed over to the next cycle within a few units in the last place of
// the colour scale.
// Prints "report:" lines with the figures (scripts/soak collects them) and ends with PASS or FAIL.
#include "core/motion.h"

#include <chrono>
#include <cinttypes>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace {

constexpr std::uint64_t kSeedsFromTheClock = 1118;  // minute + second + milliseconds: 0 ... 1117
constexpr double kHandOverUnits = 4;

struct Figures {
    std::uint64_t frames = 0;
    std::uint64_t cycles = 0;  // completed cycles
    std::uint64_t longestCycle = 0;
    std::uint64_t shortestCycle = UINT64_MAX;
    double largestAngle = 0;     // largest |angle| reached within a cycle
    double largestLeftover = 0;  // largest |angle| a cycle would have ended on without the reset
    double largestHandOver = 0;  // largest colour hand-over error, in units of 2^-53
    int failures = 0;
};

Figures figures;

void Fail(std::uint32_t seed, const char* format, ...) {
    if (++figures.failures > 20) return;
    std::printf("FAIL seed %u: ", seed);
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::printf("\n");
}

// The hand-over error in units in the last place of the colour scale: the formula
// (to - from) x 1 + from rounds twice at the magnitude of the larger operand, so a small target
// comes out a few units of 2^-53 (the spacing of doubles in [0.5, 1)) away from itself, which is
// many of its own units when it is near 0.
double HandOverUnits(double colour, double target) { return std::fabs(colour - target) / 0x1p-53; }

// The cycle just started: its periods must be whole multiples of 25 in 250 ... 1000, and its length
// their least common multiple. Returns that length as an integer, or 0 after a failure.
std::uint64_t CheckNewCycle(std::uint32_t seed) {
    const MotionSchedule& m = motionSchedule;
    std::uint64_t length = 1;
    for (double period : m.periods) {
        const auto whole = static_cast<std::uint64_t>(period);
        if (static_cast<double>(whole) != period || whole % 25 != 0 || whole < 250 ||
            whole > 1000) {
            Fail(seed, "period %.17g is not a multiple of 25 in 250..1000", period);
            return 0;
        }
        length = std::lcm(length, whole);
    }
    if (m.cycleLength != static_cast<double>(length)) {
        Fail(seed, "cycle length %.17g, least common multiple %.0f", m.cycleLength,
             static_cast<double>(length));
        return 0;
    }
    for (int i = 0; i < 3; ++i)
        if (m.angles[i] != 0 || m.frameCount != 0) {
            Fail(seed, "a cycle starts at angle %.17g, frame %.17g", m.angles[i], m.frameCount);
            return 0;
        }
    return length;
}

void RunSeed(std::uint32_t seed, std::uint64_t frames) {
    MotionSchedule& m = motionSchedule;
    SeedRandom(seed);
    // As a fresh render context prepares the scene: the first cycle starts from pure green.
    m.toColour[0] = 0;
    m.toColour[1] = 1;
    m.toColour[2] = 0;
    StartCycle();
    if (m.fromColour[0] != 0 || m.fromColour[1] != 1 || m.fromColour[2] != 0)
        Fail(seed, "the first cycle does not start from green (%g, %g, ...)", m.fromColour[0],
             m.fromColour[1]);
    std::uint64_t length = CheckNewCycle(seed);
    if (length == 0) return;
    std::uint64_t inCycle = 0;

    for (std::uint64_t frame = 0; frame < frames; ++frame) {
        double before[3] = {}, target[3] = {};
        const bool lastOfCycle = inCycle + 1 == length;
        if (lastOfCycle) {
            // What the angles would be after this step if the cycle did not reset them.
            for (int i = 0; i < 3; ++i) {
                before[i] = m.angles[i] + 5 * std::sin(6.283185307179586 *
                                                       static_cast<double>(inCycle) / m.periods[i]);
                target[i] = m.toColour[i];
            }
        }

        const LineColour colour = StepMotion();
        ++inCycle;

        const double channels[3] = {colour.red, colour.green, colour.blue};
        for (double c : channels)
            if (!(c >= 0 && c <= 1)) Fail(seed, "colour channel %.17g outside [0, 1]", c);
        for (double a : m.angles) {
            if (!std::isfinite(a)) Fail(seed, "angle %.17g is not finite", a);
            figures.largestAngle = std::fmax(figures.largestAngle, std::fabs(a));
        }

        if (lastOfCycle) {
            for (int i = 0; i < 3; ++i) {
                figures.largestLeftover = std::fmax(figures.largestLeftover, std::fabs(before[i]));
                const double units = HandOverUnits(channels[i], target[i]);
                figures.largestHandOver = std::fmax(figures.largestHandOver, units);
                if (units > kHandOverUnits)
                    Fail(seed, "last colour %.17g of a cycle, its target %.17g", channels[i],
                         target[i]);
                if (m.fromColour[i] != target[i])
                    Fail(seed, "next cycle starts from %.17g, not from the target %.17g",
                         m.fromColour[i], target[i]);
            }
            ++figures.cycles;
            if (length > figures.longestCycle) figures.longestCycle = length;
            if (length < figures.shortestCycle) figures.shortestCycle = length;
            length = CheckNewCycle(seed);
            if (length == 0) return;
            inCycle = 0;
        } else if (m.frameCount != static_cast<double>(inCycle)) {
            Fail(seed, "frame count %.17g, expected %.0f", m.frameCount,
                 static_cast<double>(inCycle));
            return;
        }
    }
    figures.frames += frames;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: schedule_soak FRAMES [FIRST_SEED SEED_COUNT]\n");
        return 2;
    }
    const std::uint64_t frames = std::strtoull(argv[1], nullptr, 10);
    const std::uint64_t firstSeed = argc == 4 ? std::strtoull(argv[2], nullptr, 10) : 0;
    const std::uint64_t seeds =
        argc == 4 ? std::strtoull(argv[3], nullptr, 10) : kSeedsFromTheClock;
    if (seeds == 0) return 2;

    const auto started = std::chrono::steady_clock::now();
    for (std::uint64_t k = 0; k < seeds; ++k) {
        // The remainder goes to the first seeds, so that exactly FRAMES frames are stepped.
        const std::uint64_t share = frames / seeds + (k < frames % seeds ? 1 : 0);
        RunSeed(static_cast<std::uint32_t>(firstSeed + k), share);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::printf("report: frames %" PRIu64 " seeds %" PRIu64 " first_seed %" PRIu64
                " cycles %" PRIu64 " seconds %.1f\n",
                figures.frames, seeds, firstSeed, figures.cycles, seconds);
    std::printf(
        "report: largest_angle %.6f largest_leftover %.3g largest_handover_units %.1f"
        " shortest_cycle %" PRIu64 " longest_cycle %" PRIu64 "\n",
        figures.largestAngle, figures.largestLeftover, figures.largestHandOver,
        figures.cycles ? figures.shortestCycle : 0, figures.longestCycle);
    if (figures.frames != frames) ++figures.failures;
    // A run too short to finish a cycle would check none of the cycle ends.
    if (figures.cycles == 0) {
        std::printf("FAIL: no cycle completed\n");
        ++figures.failures;
    }
    std::printf("%s: %d failures\n", figures.failures ? "FAIL" : "PASS", figures.failures);
    return figures.failures ? 1 : 0;
}
