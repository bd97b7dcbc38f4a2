// Drawing and pacing: each surface draws the current frame of the one schedule and asks for its
// next frame callback, on which the steps due by the clock are taken for every surface at once.
#pragma once

#include "wayland/saver_state.h"

// The surface's EGL window and surface, if it has them; the OpenGL context stays.
void DestroyEglSurface(SaverSurface& s);
// The current frame on this surface, presented, and its next frame callback asked for (none for
// a still picture); with --print-fps, the surface's drawn rate once a second.
void DrawSurface(SaverSurface& s);
