// The Wayland saver without its entry point: the connection, the outputs and their surfaces, the
// input that ends it and the loop, for the program (wayland/saver_main.cpp) and for modes and
// probes built on the same pieces.
//
// A mode of its own reaches the saver through a few seams: SaverHooks (globals the saver does
// not bind, and what ending input does), ShowSaver and HideSaver (repeatable within one
// connection), extra file descriptors polled by the loop, and QuitSaver.
#pragma once

#include <cstdint>
#include <functional>

#include "wayland/saver_options.h"

struct wl_display;
struct wl_registry;
struct wl_seat;

struct SaverHooks {
    // A global the saver does not use itself, offered while it connects or later; true when the
    // hook bound it. Globals the saver binds (compositor, outputs, seats, shells) do not come here.
    std::function<bool(wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version)>
        bindGlobal;
    // A global that went away, any of them (the hook ignores the names it never bound).
    std::function<void(std::uint32_t name)> removeGlobal;
    // Input that ends the saver: a key pressed, a button, the pointer moved past 4 pixels, a
    // touch, a scroll, or the compositor closing the saver's window. Without a hook the program
    // ends with 0.
    std::function<void()> endingInput;
};

// Connects to the compositor, binds its globals, and prepares EGL and desktop OpenGL. 0 when
// ready; else the exit code (1), its one line printed.
int ConnectSaver(const SaverOptions& options, const SaverHooks& hooks);

// Covers every output (or the one --only-output names) with a surface of its own, the schedule
// started at its first frame with this seed (or at --frame's still picture); outputs that appear
// while it shows get one too. Hiding takes every surface away; the connection stays.
void ShowSaver(std::uint32_t seed);
void HideSaver();
bool SaverShown();

// Another file descriptor for the loop to poll (a bus connection, a timer): ready is called with
// poll's revents. Removed by its descriptor.
void AddSaverFd(int fd, short events, std::function<void(short revents)> ready);
void RemoveSaverFd(int fd);

// Ends the loop after the current event; RunSaverLoop then returns the code.
void QuitSaver(int code);
// Polls the display, SIGTERM and SIGINT (which end it with 0) and the extra descriptors until
// QuitSaver, the compositor closing the connection (0) or a protocol error (1, one line).
int RunSaverLoop();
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

// The whole program: options, connection, the saver shown at once, the loop.
int RunSaver(int argc, char** argv);
