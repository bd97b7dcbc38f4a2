// The Wayland saver without its entry point: the connection, the outputs and their surfaces, the
// input that ends it and the loop, for the program (wayland/saver_main.cpp) and for modes and
// probes built on the same pieces.
//
// A mode of its own reaches the saver through a few seams: SaverHooks (globals the saver does
// not bind, and what ending input does), ShowSaver and HideSaver (repeatable within one
// connection), and the loop's extra file descriptors and QuitSaver (wayland/loop.h).
#pragma once

#include <cstdint>

#include "wayland/saver_hooks.h"
#include "wayland/saver_options.h"

struct wl_display;
struct wl_seat;

// Connects to the compositor, binds its globals, and prepares EGL and desktop OpenGL. Returns
// once ready; what is missing (no compositor, no shell, no EGL, no output --only-output names)
// ends the program there: one line on standard error and exit 1.
void ConnectSaver(const SaverOptions& options, const SaverHooks& hooks);

// Covers every output (or the one --only-output names) with a surface of its own, the schedule
// started at its first frame with this seed (or at --frame's still picture); outputs that appear
// while it shows get one too. Hiding takes every surface away; the connection stays.
void ShowSaver(std::uint32_t seed);
void HideSaver();

// Takes everything down and closes the connection.
void DisconnectSaver();

// The loop's seams for the session guard (wayland/session_guard.h), with what takes the saver
// away.
struct GuardSeams;
GuardSeams SaverGuardSeams(std::function<void()> takeAway);

wl_display* SaverDisplay();
// The seat the saver takes its input from (null when the compositor offers none), for a mode
// that watches the same seat.
wl_seat* SaverSeat();

// The plain saver: connection, the saver shown at once, the loop; the program's exit code.
int RunSaver(const SaverOptions& options);
