#include "core/lattice.h"

#include <cmath>

namespace {

// out = a * b, all column-major 4 x 4.
void Multiply(const double a[16], const double b[16], double out[16]) {
    double result[16];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
            result[column * 4 + row] = sum;
        }
    for (int i = 0; i < 16; ++i) out[i] = result[i];
}

void Translation(double x, double y, double z, double out[16]) {
    for (int i = 0; i < 16; ++i) out[i] = i % 5 == 0 ? 1 : 0;
    out[12] = x;
    out[13] = y;
    out[14] = z;
}

// A turn about one of the axes (0: x, 1: y, 2: z), by the right-hand rule, in degrees.
void Rotation(double degrees, int axis, double out[16]) {
    const double radians = degrees * 3.14159265358979323846 / 180;
    const double c = std::cos(radians), s = std::sin(radians);
    for (int i = 0; i < 16; ++i) out[i] = i % 5 == 0 ? 1 : 0;
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;  // the plane that turns
    out[a * 4 + a] = c;
    out[a * 4 + b] = s;
    out[b * 4 + a] = -s;
    out[b * 4 + b] = c;
}

}  // namespace

Frustum ProjectionFor(int width, int height) {
    // The horizontal half-extent is fixed at 1 (90 degrees); the vertical one follows the aspect.
    const double a = static_cast<double>(height) / width;
    return {-1, 1, -a, a, 1, 10000};
}

LatticeFrame NextLatticeFrame() {
    LatticeFrame frame;
    frame.colour = StepMotion();
    // After the step: a step that completes a cycle starts the next from orientation zero.
    for (int i = 0; i < 3; ++i) frame.angles[i] = motionSchedule.angles[i];
    return frame;
}

void LatticeTransform(const double angles[3], double matrix[16]) {
    Translation(kCameraOffset[0], kCameraOffset[1], kCameraOffset[2], matrix);
    double step[16];
    for (int axis = 0; axis < 3; ++axis) {
        Rotation(angles[axis], axis, step);
        Multiply(matrix, step, matrix);
    }
    Translation(kLatticeOrigin, kLatticeOrigin, kLatticeOrigin, step);
    Multiply(matrix, step, matrix);
}
