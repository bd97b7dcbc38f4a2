// How big a surface's buffer is for the size the compositor gives it (logical pixels) and the
// scale of its output: the buffer holds the output's own pixels, so that one-pixel lines stay
// one pixel on a scaled display.
#pragma once

struct BufferSize {
    int width = 0, height = 0;
};

// The preferred scale of wp_fractional_scale_v1 comes in 120ths (180 is 150 %); the buffer is
// the logical size times it, rounded half away from zero as the protocol asks.
inline int ScaledLength(int logical, int scale120) {
    return static_cast<int>((static_cast<long long>(logical) * scale120 + 60) / 120);
}

inline BufferSize FractionalBufferSize(int width, int height, int scale120) {
    return {ScaledLength(width, scale120), ScaledLength(height, scale120)};
}

// wl_surface_set_buffer_scale: an integer scale, 1 at least.
inline BufferSize IntegerBufferSize(int width, int height, int scale) {
    if (scale < 1) scale = 1;
    return {width * scale, height * scale};
}
