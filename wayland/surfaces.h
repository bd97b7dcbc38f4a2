// The saver's surfaces, one per output: a layer-shell overlay (or background, for --wallpaper),
// or a full-screen xdg_toplevel where there is no layer shell; their size and scale.
#pragma once

#include "wayland/saver_state.h"

// A new size or scale: the buffer is the output's own pixels for the logical size (its EGL
// window made or resized), and the frame drawn.
void ApplySize(SaverSurface& s);
// Whether --only-output leaves this output to be covered.
bool Wanted(const Output& output);
void DestroySurface(SaverSurface* s);
// An output is covered once it is described (and named, where a name is asked for).
void CoverIfReady(Output& output);
