// The registry's globals: what the saver uses is bound, the rest offered to the hooks.
#pragma once

#include <wayland-client.h>

extern const wl_registry_listener kRegistryListener;
