#include "raster/dot_lattice.h"

#include <algorithm>
#include <cmath>

namespace {

struct ClipPoint {
    double x, y, z, w;
};

// glFrustum's matrix applied to a point in eye space.
ClipPoint Project(const Frustum& f, const double eye[3]) {
    const double n = f.nearPlane, fa = f.farPlane;
    return {(2 * n * eye[0] + (f.right + f.left) * eye[2]) / (f.right - f.left),
            (2 * n * eye[1] + (f.top + f.bottom) * eye[2]) / (f.top - f.bottom),
            (-(fa + n) * eye[2] - 2 * fa * n) / (fa - n), -eye[2]};
}

// Clips the segment a..b to -w <= x, y, z <= w (Liang-Barsky on the six planes' distances), in
// clip space, where a segment passing behind the camera is still a straight segment. False when
// nothing is left.
bool Clip(ClipPoint* a, ClipPoint* b) {
    double t0 = 0, t1 = 1;
    const double da[6] = {a->w + a->x, a->w - a->x, a->w + a->y,
                          a->w - a->y, a->w + a->z, a->w - a->z};
    const double db[6] = {b->w + b->x, b->w - b->x, b->w + b->y,
                          b->w - b->y, b->w + b->z, b->w - b->z};
    for (int plane = 0; plane < 6; ++plane) {
        if (da[plane] < 0 && db[plane] < 0) return false;
        if (da[plane] < 0)
            t0 = std::max(t0, da[plane] / (da[plane] - db[plane]));
        else if (db[plane] < 0)
            t1 = std::min(t1, da[plane] / (da[plane] - db[plane]));
    }
    if (t0 > t1) return false;
    const ClipPoint from = *a, to = *b;
    auto at = [&](double t) {
        return ClipPoint{from.x + t * (to.x - from.x), from.y + t * (to.y - from.y),
                         from.z + t * (to.z - from.z), from.w + t * (to.w - from.w)};
    };
    *a = at(t0);
    *b = at(t1);
    return true;
}

// An aliased line in window coordinates: one dot per column (or row, along the major axis)
// whose centre the line passes, the last one left out as the diamond-exit rule leaves it, so that
// a square's corners are lit once.
void Rasterise(double x0, double y0, double x1, double y1, const std::uint8_t add[3],
               DotGrid* grid) {
    const bool xMajor = std::fabs(x1 - x0) >= std::fabs(y1 - y0);
    if (!xMajor) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    const double length = x1 - x0;
    if (length == 0) return;
    const double slope = (y1 - y0) / length;
    const long step = length > 0 ? 1 : -1;
    // The centres i + 0.5 from the first one at or past x0, up to but not including x1's.
    const long first =
        length > 0 ? std::lround(std::ceil(x0 - 0.5)) : std::lround(std::floor(x0 - 0.5));
    const long last =
        length > 0 ? std::lround(std::ceil(x1 - 0.5)) : std::lround(std::floor(x1 - 0.5));
    // Along the major axis one dot a step: the grid's stride that way, and the other's. Window
    // rows count from the bottom, the grid's from the top.
    const long width = grid->width, height = grid->height;
    const long majorSize = xMajor ? width : height, minorSize = xMajor ? height : width;
    std::uint8_t* const dots = grid->dots.data();
    double other = y0 + (first + 0.5 - x0) * slope;
    const double otherStep = slope * static_cast<double>(step);
    for (long i = first; i != last; i += step, other += otherStep) {
        // floor without the library call it is without SSE 4.1: this is the per-dot cost.
        long j = static_cast<long>(other);
        if (other < static_cast<double>(j)) --j;
        if (i < 0 || i >= majorSize || j < 0 || j >= minorSize) continue;
        const long x = xMajor ? i : j, y = xMajor ? j : i;
        std::uint8_t* dot = dots + ((height - 1 - y) * width + x) * 3;
        for (int c = 0; c < 3; ++c)
            dot[c] = static_cast<std::uint8_t>(std::min(255, dot[c] + add[c]));
    }
}

void DrawClipped(ClipPoint a, ClipPoint b, const std::uint8_t add[3], DotGrid* grid) {
    if (!Clip(&a, &b)) return;
    const double halfWidth = grid->width / 2.0, halfHeight = grid->height / 2.0;
    Rasterise((a.x / a.w + 1) * halfWidth, (a.y / a.w + 1) * halfHeight,
              (b.x / b.w + 1) * halfWidth, (b.y / b.w + 1) * halfHeight, add, grid);
}

}  // namespace

void DotGrid::Resize(int newWidth, int newHeight) {
    width = newWidth;
    height = newHeight;
    dots.assign(std::size_t(width) * height * 3, 0);
}

void DotGrid::Clear() { std::fill(dots.begin(), dots.end(), 0); }

void DrawDotSegment(const double from[3], const double to[3], const std::uint8_t add[3],
                    DotGrid* grid) {
    const Frustum frustum = ProjectionFor(grid->width, grid->height);
    DrawClipped(Project(frustum, from), Project(frustum, to), add, grid);
}

void DrawDotLattice(const LatticeFrame& frame, DotGrid* grid) {
    grid->Clear();
    if (grid->width <= 0 || grid->height <= 0) return;
    const Frustum frustum = ProjectionFor(grid->width, grid->height);
    // What one dot adds: a quarter of the colour, as an 8-bit buffer blends it.
    const double colour[3] = {frame.colour.red, frame.colour.green, frame.colour.blue};
    std::uint8_t add[3];
    for (int c = 0; c < 3; ++c)
        add[c] = static_cast<std::uint8_t>(
            std::lround(std::clamp(colour[c], 0.0, 1.0) * kLineAlpha * 255));
    double m[16];
    LatticeTransform(frame.angles, m);
    // The squares share their corners: each of the lattice's points is placed and projected
    // once. Projection is linear in clip space, so clipping the projected segments is the same.
    // Point (a, b, k): x and y are a square's -1 or +1 corner offset (index 0 or 1) plus its
    // position, z its plane's (+1).
    constexpr int kPoints = kLatticeSide + 1;
    std::vector<ClipPoint> points(std::size_t(kPoints) * kPoints * kLatticeSide);
    auto pointAt = [&](int a, int b, int k) -> ClipPoint& {
        return points[(std::size_t(a) * kPoints + b) * kLatticeSide + k];
    };
    for (int a = 0; a < kPoints; ++a)
        for (int b = 0; b < kPoints; ++b)
            for (int k = 0; k < kLatticeSide; ++k) {
                const double local[3] = {kLatticeSpacing * a - 1, kLatticeSpacing * b - 1,
                                         kLatticeSpacing * k + 1};
                double eye[3];
                for (int r = 0; r < 3; ++r)
                    eye[r] =
                        m[r] * local[0] + m[4 + r] * local[1] + m[8 + r] * local[2] + m[12 + r];
                pointAt(a, b, k) = Project(frustum, eye);
            }
    for (int i = 0; i < kLatticeSide; ++i)
        for (int j = 0; j < kLatticeSide; ++j)
            for (int k = 0; k < kLatticeSide; ++k)
                // The edges in the order the square's corners are drawn.
                for (int c = 0; c < 4; ++c) {
                    const double* from = kSquareCorners[c];
                    const double* to = kSquareCorners[(c + 1) % 4];
                    DrawClipped(pointAt(i + (from[0] > 0), j + (from[1] > 0), k),
                                pointAt(i + (to[0] > 0), j + (to[1] > 0), k), add, grid);
                }
}
