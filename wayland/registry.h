// The registry's globals: what the saver uses is bound, the rest offered to the hooks.
#pragma once

#include <wayland-client.h>

extern const wl_registry_listener kRegistryListener;

// Every global bound here let go, outputs and seat among them, and the registry itself: before
// the connection closes, so that nothing the saver made outlives it.
void ReleaseGlobals();
