// What the Wayland saver's tests do with the compositor they run under (with-sway, or a weston
// they start): start the saver, photograph an output, type a key, compare with the renderer.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "frame_comparison.h"
#include "picture_files.h"

namespace waylandtest {

using linuxtest::ChildProcess;
using linuxtest::Finished;
using linuxtest::TemporaryFolder;
using namespace std::chrono_literals;

inline std::vector<std::string> Saver(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {VORTIGRID_WAYLAND_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

inline Finished Swaymsg(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/swaymsg"};
    argv.insert(argv.end(), args.begin(), args.end());
    return linuxtest::Run(argv, {}, 10s);
}

// A key pressed and released on a virtual keyboard; -s 200 gives the keyboard time to reach
// the seat before the key does.
inline Finished TypeKey() { return linuxtest::Run({"/usr/bin/wtype", "-s", "200", "x"}, {}, 10s); }

// An output's picture at its own pixels, as grim takes it.
inline bool Photograph(const std::string& output, const std::string& path,
                       linuxtest::Rgba* picture) {
    const Finished grim = linuxtest::Run({"/usr/bin/grim", "-o", output, path}, {}, 10s);
    return grim.code == 0 && linuxtest::ReadPng(path, picture);
}

inline int LitPixels(const linuxtest::Rgba& picture) {
    int lit = 0;
    for (std::size_t p = 0; p < picture.pixels.size(); p += 4)
        lit += (picture.pixels[p] | picture.pixels[p + 1] | picture.pixels[p + 2]) != 0;
    return lit;
}

inline linuxtest::Rgba Rendered(const TemporaryFolder& folder, std::uint32_t seed,
                                std::uint64_t frame, int width, int height) {
    const std::string path =
        folder / ("reference-" + std::to_string(seed) + "-" + std::to_string(frame) + "-" +
                  std::to_string(width) + "x" + std::to_string(height) + ".png");
    const Finished render = linuxtest::Run(
        {VORTIGRID_RENDER_PATH, "--seed", std::to_string(seed), "--frame", std::to_string(frame),
         "--size", std::to_string(width) + "x" + std::to_string(height), "-o", path});
    linuxtest::Rgba picture;
    EXPECT_EQ(render.code, 0) << render.err;
    EXPECT_TRUE(linuxtest::ReadPng(path, &picture));
    return picture;
}

// The suite's rule: the renderer's frame but for line pixels placed one over, at most one pixel in
// a thousand. A line pixel on the picture's edge may have been placed one over out of the
// picture, where its other half cannot be seen (measured: one in 640x480 under sway); those are
// the only unpaired ones allowed.
inline bool SameFrame(const linuxtest::Rgba& shown, const linuxtest::Rgba& expected,
                      Comparison* result) {
    if (shown.width != expected.width || shown.height != expected.height) return false;
    *result = Compare(shown.pixels, expected.pixels, shown.width, shown.height);
    return result->unpaired == result->unpairedAtEdge &&
           result->differing <= ToleratedPixels(shown.width, shown.height) && result->lit > 0;
}

// Photographs the output until it shows the renderer's frame at the given size, for at most the
// limit; the time it took, or a failure that says what was shown last.
inline std::chrono::milliseconds ExpectShowsFrame(const std::string& output, std::uint32_t seed,
                                                  std::uint64_t frame, int width, int height,
                                                  std::chrono::milliseconds limit = 5000ms) {
    TemporaryFolder folder;
    const linuxtest::Rgba expected = Rendered(folder, seed, frame, width, height);
    const auto start = std::chrono::steady_clock::now();
    linuxtest::Rgba shown;
    Comparison result;
    bool same = false, photographed = false;
    do {
        photographed = Photograph(output, folder / "shown.png", &shown);
        same = photographed && SameFrame(shown, expected, &result);
        if (!same) std::this_thread::sleep_for(20ms);
    } while (!same && std::chrono::steady_clock::now() - start < limit);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    EXPECT_TRUE(photographed) << "grim could not photograph " << output;
    EXPECT_TRUE(same) << output << " shows " << shown.width << "x" << shown.height << ", "
                      << LitPixels(shown) << " lit pixels; expected the renderer's " << width << "x"
                      << height << " frame " << frame << " of seed " << seed << " ("
                      << result.differing << " pixels differ, " << result.unpaired
                      << " unpaired, of " << result.lit << " lit)";
    return took;
}

// Waits until the condition holds, for at most the limit.
inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The saver has drawn on the output: more than one colour is on it (sway's own background is
// one grey).
inline bool WaitUntilDrawn(const std::string& output, std::chrono::milliseconds limit = 5000ms) {
    TemporaryFolder folder;
    return WaitFor(
        [&] {
            linuxtest::Rgba shown;
            if (!Photograph(output, folder / "drawn.png", &shown)) return false;
            for (std::size_t p = 4; p < shown.pixels.size(); ++p)
                if (shown.pixels[p] != shown.pixels[p % 4]) return true;
            return false;
        },
        limit);
}

}  // namespace waylandtest
