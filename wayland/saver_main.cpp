// The Wayland saver's entry point: the options, the session's claim (one saver on the screen,
// one daemon a session), then the mode they ask for, the saver shown at once or the idle mode
// (wayland/saver.cpp says which file does what).
#include "wayland/idle_mode.h"
#include "wayland/saver.h"
#include "wayland/saver_options.h"
#include "wayland/session_guard.h"

int main(int argc, char** argv) {
    SaverOptions options;
    if (const int status = ParseSaverOptions(argc, argv, &options); status >= 0) return status;
    if (const int status = ClaimSession(options.idleSeconds); status >= 0) return status;
    return options.idleSeconds ? RunIdleMode(options) : RunSaver(options);
}
