// The seat's input that ends the saver: a key pressed, a button, a touch, a scroll, and the
// pointer moved more than 4 pixels in all since the saver showed.
#pragma once

#include <wayland-client.h>

// What ending input does: the hook's, else the program ends with 0. A wallpaper ignores it.
void EndingInput();

// Takes the seat's keyboard, pointer (with its relative deltas) and touch as they come and go.
extern const wl_seat_listener kSeatListener;
// The seat and its devices let go, before the connection closes.
void ReleaseSeat();
