// One saver on the screen of a session (the same XDG_RUNTIME_DIR and WAYLAND_DISPLAY): two locks
// on files in the runtime folder, one held by the idle daemon for its life, one by whichever
// saver shows. The kernel drops a lock with its process, so a crash leaves nothing stale.
#pragma once

#include <string>

// The idle daemon's claim: false when another daemon holds it, `running` then naming it.
bool ClaimIdleDaemon(std::string& running);
// The claim of the saver on screen, held for the process's life: false while another Vortigrid
// saver shows.
bool ClaimShowing();
