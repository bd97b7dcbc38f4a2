// The idle daemon's showings, each a plain saver process of its own (this same program without
// --idle): the driver, its threads and the memory it keeps for good once loaded (LLVM's, about
// 60 MB resident and 8 MB anonymous) live and go with that process, and the daemon waits lean.
// The showing keeps every rule of the plain saver: its input, the desktop's lock, the keyboard,
// one saver on the screen.
#pragma once

#include <string>
#include <vector>

// Starts one showing with these arguments; false (one line) when no process could be made.
bool StartShowing(const std::vector<std::string>& args);
bool ShowingRuns();
// A descriptor that becomes readable when the showing's process ends (-1 while none runs), and
// its exit code once it has: the caller polls the one and then takes the other.
int ShowingFd();
int ShowingEnded();
// Ends a running showing (SIGTERM, as an idle daemon ends a saver) and waits for it.
void StopShowing();
