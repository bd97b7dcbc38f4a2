// The saver's loop (wayland/loop.cpp): it polls the display, the stop signals and a mode's extra
// descriptors, and ends on QuitSaver. The saver's pieces end it through here, without the saver's
// upper API.
#pragma once

#include <functional>

// SIGTERM and SIGINT blocked and read from a descriptor the loop polls; once is enough.
void WatchStopSignals();

// Another file descriptor for the loop to poll (a bus connection, a timer): ready is called with
// poll's revents. Removed by its descriptor (a showing's pidfd, a timer that is closed).
void AddSaverFd(int fd, short events, std::function<void(short revents)> ready);
void RemoveSaverFd(int fd);

// Ends the loop after the current event; RunSaverLoop then returns the code.
void QuitSaver(int code);
// Polls the display, SIGTERM and SIGINT (which end it with 0) and the extra descriptors until
// QuitSaver, the compositor closing the connection (0) or a protocol error (1, one line).
int RunSaverLoop();
