/*
 * Holds the one window target and the surface presenting on it.
 */
#include "win32/render_target.h"

RenderTarget renderTarget;

namespace {
void PresentOnWindow(DrawingSurface&) { SwapBuffers(renderTarget.deviceContext); }
}  // namespace

DrawingSurface windowSurface = {0, 0, PresentOnWindow};
