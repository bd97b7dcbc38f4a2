// A saver the user cannot end must not stay up. On a seat with a keyboard, the saver must have
// the keyboard on one of its surfaces within 2 s of showing (a lock screen or an input inhibitor
// that holds it, as swaylock's, leaves it none); once it has had it, a leave that no enter on one
// of its own surfaces follows in the same batch of events (the compositor's answer to a sync
// comes after that batch) means something else took it, as a Windows saver that is deactivated
// closes. A map sends leave and enter on the same surface, and two outputs hop between the
// saver's own surfaces: neither counts.
#pragma once

struct wl_display;

// Called once when the rule is broken, with what holds the keyboard, for one line.
using KeyboardLost = void (*)(const char* why);

// The clock's descriptor (a timerfd) for the loop to poll; KeyboardClockRang when it is readable.
int StartKeyboardRule(wl_display* display, KeyboardLost lost);
void KeyboardClockRang();
// The saver has shown (the clock starts) or gone (the rule rests until the next showing).
void WatchKeyboard();
void StopWatchingKeyboard();
void StopKeyboardRule();

// From the seat's listeners.
void NoteSeatKeyboard(bool present);
void NoteKeyboardEnter(bool ownSurface);
void NoteKeyboardLeave(bool ownSurface);
