/*
 * Takes over the terminal for a full-screen picture and gives it back. Output gathers in pending,
 * written marks how much of it the terminal has taken, and WritePending moves that mark as far as
 * the non-blocking descriptor allows. OpenSession has to succeed first, since it supplies the
 * descriptor and the saved modes that EnterSession and LeaveSession start from. Leaving cuts the
 * unsent output at a clean boundary, queues the sequences that undo the entering ones and drains
 * them within a time limit.
 */
#include "term/session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// Mouse button events (1000) in the extended form (1006), whose releases name their button.
const char kMouseOn[] = "\x1b[?1000h\x1b[?1006h";
const char kMouseOff[] = "\x1b[?1006l\x1b[?1000l";

}  // namespace

bool OpenSession(const TerminalType& type, bool mouse, TermSession* session, std::string* problem) {
    session->type = type;
    session->mouse = mouse;
    session->output = open("/dev/tty", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (session->output < 0) {
        *problem = std::string("cannot open the terminal /dev/tty: ") + std::strerror(errno);
        return false;
    }
    if (tcgetattr(session->input, &session->saved) != 0) {
        *problem = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
        return false;
    }
    return true;
}

void EnterSession(TermSession* session) {
    termios raw = session->saved;
    cfmakeraw(&raw);
    // A read returns as soon as one byte is there, with no timer running between bytes.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(session->input, TCSANOW, &raw);
    std::string modes = session->type.enterScreen + session->type.hideCursor;
    if (session->mouse) modes += kMouseOn;
    session->pending += modes;
    session->entered = true;
}

// The mark in written stays put, so the next WritePending sends just the rest of a begun sequence.
// With written at 2 in ESC [31mA, the walk steps over the whole escape to 5 and the A is dropped;
// with written at 0 nothing is kept.
void CutPending(TermSession* session) {
    // Walk the output from its start to the first boundary between escapes and characters at or
    // past what was written.
    const std::string& text = session->pending;
    std::size_t at = 0;
    while (at < session->written && at < text.size()) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        if (byte == 0x1b && at + 1 < text.size() && text[at + 1] == '[') {
            at += 2;
            while (at < text.size() && !(text[at] >= 0x40 && text[at] <= 0x7e)) ++at;
            ++at;
        } else if (byte == 0x1b) {
            at += 2;  // a two-byte escape (ESC 7, ESC =, ...)
        } else if (byte >= 0xf0) {
            // The first byte of a UTF-8 character gives its length: four bytes from 0xf0, three
            // from 0xe0, two from 0xc0.
            at += 4;
        } else if (byte >= 0xe0) {
            at += 3;
        } else if (byte >= 0xc0) {
            at += 2;
        } else {
            ++at;
        }
    }
    // An escape or character that the buffer ends inside can carry the walk past the end, where
    // resize would append zero bytes.
    session->pending.resize(std::min(at, text.size()));
}

bool WritePending(TermSession* session) {
    while (session->written < session->pending.size()) {
        const ssize_t n = write(session->output, session->pending.data() + session->written,
                                session->pending.size() - session->written);
        if (n > 0) {
            session->written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A full terminal is not a failure: the bytes from written on wait for the next call.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        return false;
    }
    session->pending.clear();
    session->written = 0;
    return true;
}

bool HasPending(const TermSession& session) { return session.written < session.pending.size(); }

void LeaveSession(TermSession* session, int limitMilliseconds) {
    // Makes a second call harmless, and keeps modes that were not changed from being set.
    if (!session->entered) return;
    session->entered = false;
    std::string modes = "\x1b[0m";
    if (session->mouse) modes += kMouseOff;
    modes += session->type.showCursor;
    // Without an alternate screen the picture would stay: clear it.
    modes += session->type.leaveScreen.empty() ? "\x1b[H\x1b[2J" : session->type.leaveScreen;
    // Cut before the closing modes are queued, or they would be dropped with the picture.
    CutPending(session);
    session->pending += modes;
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMilliseconds);
    // WritePending also returns true when the terminal is full, so the second HasPending decides
    // whether there is anything left to wait for.
    while (HasPending(*session) && WritePending(session) && HasPending(*session)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd out = {session->output, POLLOUT, 0};
        poll(&out, 1, static_cast<int>(left.count()));
    }
    session->pending.clear();
    session->written = 0;
    tcsetattr(session->input, TCSANOW, &session->saved);
    tcflush(session->input, TCIFLUSH);
}

void SessionSize(const TermSession& session, int* columns, int* rows) {
    winsize size{};
    if (ioctl(session.output, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        *columns = size.ws_col;
        *rows = size.ws_row;
        return;
    }
    *columns = session.type.defaultColumns;
    *rows = session.type.defaultRows;
}

// A failed tcgetpgrp gives -1, which equals no group, so the answer is then false.
bool InForeground(const TermSession& session) { return tcgetpgrp(session.output) == getpgrp(); }
