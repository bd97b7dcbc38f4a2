// EGL on the Wayland display and the one desktop OpenGL context every surface draws with.
#pragma once

// The display initialised, an 8-8-8 window config with no alpha chosen, the context made; one
// line and exit 1 for what is missing.
void OpenEgl();
