// What the scene costs natively: one schedule step, one cycle start (on average and in the longest
// search there is), and one full-screen frame drawn offscreen by Mesa next to a frame that only
// clears and presents.
#include <benchmark/benchmark.h>

#include <GL/osmesa.h>

#include <cstdio>
#include <vector>

#include "gl/lattice.h"
#include "core/motion.h"
#include "core/surface.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// From this seed the first cycle draws periods 925, 975 and 1000 for x, y and z: the longest
// search, 1560 multiples of the x period up to 1,443,000 frames. Checked in main.
constexpr std::uint32_t kLongestSearchSeed = 20494791;

// Mesa's offscreen buffer has no second buffer: presenting finishes the frame.
void Finish(DrawingSurface&) { glFinish(); }
DrawingSurface surface = {kWidth, kHeight, Finish};

void StartFirstCycle(std::uint32_t seed) {
    SeedRandom(seed);
    motionSchedule.toColour[0] = 0;
    motionSchedule.toColour[1] = 1;
    motionSchedule.toColour[2] = 0;
    StartCycle();
}

void BM_StepMotion(benchmark::State& state) {
    StartFirstCycle(1);
    for (auto _ : state) benchmark::DoNotOptimize(StepMotion());
}
BENCHMARK(BM_StepMotion);

// Successive cycles from one seed: the mean over the periods the generator really draws.
void BM_StartCycleAverage(benchmark::State& state) {
    SeedRandom(1);
    for (auto _ : state) {
        StartCycle();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StartCycleAverage);

void BM_StartCycleLongestSearch(benchmark::State& state) {
    for (auto _ : state) {
        SeedRandom(kLongestSearchSeed);
        StartCycle();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StartCycleLongestSearch);

void BM_DrawFrame(benchmark::State& state) {
    StartFirstCycle(1);
    for (auto _ : state) DrawFrame(surface);
}
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The least a frame can cost at this size: the clear and the present that DrawFrame also does.
void BM_FloorFrame(benchmark::State& state) {
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        glFlush();
        PresentFrame(surface);
    }
}
BENCHMARK(BM_FloorFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

bool LongestSearchSeedHolds() {
    StartFirstCycle(kLongestSearchSeed);
    const MotionSchedule& m = motionSchedule;
    return m.periods[0] == 925 && m.periods[1] == 975 && m.periods[2] == 1000 &&
           m.cycleLength == 1443000;
}

// A frame that left the buffer black measured nothing: the gl* calls went somewhere else.
bool FrameDrawsLines(const std::vector<unsigned char>& pixels) {
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        if (pixels[i] | pixels[i + 1] | pixels[i + 2]) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    if (!LongestSearchSeedHolds()) {
        std::fprintf(stderr, "scene_bench: seed %u no longer draws 925, 975 and 1000\n",
                     static_cast<unsigned>(kLongestSearchSeed));
        return 1;
    }

    std::vector<unsigned char> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 0, 0, 0, nullptr);
    if (!context || !OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_BYTE, kWidth, kHeight)) {
        std::fprintf(stderr, "scene_bench: no offscreen Mesa context\n");
        return 1;
    }
    PrepareScene(surface);
    DrawFrame(surface);
    if (!FrameDrawsLines(pixels)) {
        std::fprintf(stderr, "scene_bench: DrawFrame left the offscreen buffer black\n");
        return 1;
    }
    benchmark::AddCustomContext("gl_renderer",
                                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    benchmark::AddCustomContext("gl_version",
                                reinterpret_cast<const char*>(glGetString(GL_VERSION)));

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    OSMesaDestroyContext(context);
    return 0;
}
