// The terminal while the saver shows: raw mode without echo, the alternate screen where there is
// one, the cursor hidden, mouse reports where the terminal offers them; and all of it put back.
// Output goes to /dev/tty opened on its own and non-blocking, so the descriptors the program was
// given (and their flags, shared with the shell) stay as they were.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string>

#include "term/terminfo.h"

struct TermSession {
    int input = 0;    // standard input: keys, mouse reports, hang-ups
    int output = -1;  // our own /dev/tty, non-blocking
    termios saved{};  // the modes found at the start
    TerminalType type;
    bool mouse = false;    // reports asked for
    bool entered = false;  // raw mode and the screen's modes are on
    std::string pending;   // written to the terminal up to pending[written]
    std::size_t written = 0;
};

// Opens /dev/tty and reads the modes; false (with a message in *problem) when that fails.
bool OpenSession(const TerminalType& type, bool mouse, TermSession* session, std::string* problem);
// Raw mode, and the screen's modes queued after what is pending (cut first, if it was begun).
void EnterSession(TermSession* session);
// Drops what is not yet written of the pending output, but completes an escape or a character
// already begun, so that the terminal reads what follows soundly.
void CutPending(TermSession* session);
// The screen's modes off (queued), written out within the time limit, the saved modes back, and
// the input not yet read discarded (the rest of an ending key, a click's release).
void LeaveSession(TermSession* session, int limitMilliseconds);
// Writes what the terminal takes now. False when the terminal is gone (EIO, a hang-up).
bool WritePending(TermSession* session);
bool HasPending(const TermSession& session);
// The terminal's size in cells; terminfo's where it reports 0 x 0.
void SessionSize(const TermSession& session, int* columns, int* rows);
// Whether this process's group is the terminal's foreground group.
bool InForeground(const TermSession& session);
