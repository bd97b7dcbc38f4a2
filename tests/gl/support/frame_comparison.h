// How two drawings of the same frame are compared when they come from different surfaces (a
// window and an offscreen buffer): equal but for line pixels that fell one pixel over. Plain C++,
// shared by the Windows and the Linux tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

// Both sides run the same Mesa rasteriser, yet where a line passes exactly between two pixels the
// offscreen surface and the window's surface may light different ones of the two: one pixel
// loses that line's contribution and a neighbour gains it. Those pairs are tolerated; anything
// else (a wrong colour, position or a missing line) leaves differences that pair with nothing.
struct Comparison {
    int differing = 0;       // pixels whose colour differs
    int unpaired = 0;        // of those, the ones that are not half of a moved line pixel
    int unpairedAtEdge = 0;  // of those, the ones on the picture's outermost rows and columns,
                             // whose other half may have fallen outside the picture
    int largest = 0;         // largest difference in one channel
    int lit = 0;             // lit pixels of the reference
};

// Whether two channels' differences are one line's contribution moving from one pixel to the
// other: equal and opposite, or smaller on the side where the line landed on a bright pixel and
// the sum was clipped at full intensity.
inline bool MovedContribution(const std::vector<std::uint8_t>& drawn,
                              const std::vector<std::uint8_t>& expected,
                              const std::vector<int>& difference, std::size_t a, std::size_t b) {
    const int da = difference[a], db = difference[b];
    if (da == -db) return true;
    if ((da > 0) == (db > 0) || da == 0 || db == 0) return false;
    const std::size_t smaller = std::abs(da) < std::abs(db) ? a : b;
    // The brighter of the two pictures at that pixel is the one that holds the line there.
    const int brighter = std::max(drawn[smaller], expected[smaller]);
    return brighter == 255;
}

// Both pictures RGBA, 4 bytes a pixel, in the same row order; alpha is not compared.
inline Comparison Compare(const std::vector<std::uint8_t>& drawn,
                          const std::vector<std::uint8_t>& expected, int width, int height) {
    Comparison result;
    std::vector<int> difference(drawn.size(), 0);
    std::vector<bool> differs(drawn.size() / 4, false);
    for (std::size_t p = 0; p < drawn.size(); p += 4) {
        for (int channel = 0; channel < 3; ++channel) {  // the window's alpha is not the scene's
            difference[p + channel] = drawn[p + channel] - expected[p + channel];
            result.largest = std::max(result.largest, std::abs(difference[p + channel]));
            differs[p / 4] = differs[p / 4] || difference[p + channel] != 0;
        }
        result.lit += (expected[p] | expected[p + 1] | expected[p + 2]) != 0;
    }
    std::vector<bool> paired(differs.size(), false);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int pixel = y * width + x;
            if (!differs[pixel]) continue;
            ++result.differing;
            if (paired[pixel]) continue;
            for (int dy = -1; dy <= 1 && !paired[pixel]; ++dy) {
                for (int dx = -1; dx <= 1 && !paired[pixel]; ++dx) {
                    const int nx = x + dx, ny = y + dy, neighbour = ny * width + nx;
                    if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= width || ny >= height ||
                        !differs[neighbour] || paired[neighbour])
                        continue;
                    bool opposite = true;
                    for (int channel = 0; channel < 3; ++channel)
                        opposite = opposite &&
                                   MovedContribution(drawn, expected, difference,
                                                     pixel * 4 + channel, neighbour * 4 + channel);
                    if (opposite) paired[pixel] = paired[neighbour] = true;
                }
            }
            result.unpaired += !paired[pixel];
            result.unpairedAtEdge +=
                !paired[pixel] && (x == 0 || y == 0 || x == width - 1 || y == height - 1);
        }
    }
    return result;
}

// How many differing pixels the allowance takes: moved line pixels, at most 0.1 % of the area
// (12 of 230400 at most were measured between Wine's window and the offscreen reference). No
// unpaired difference is allowed at all.
inline int ToleratedPixels(int width, int height) { return width * height / 1000; }
