// The saver's one state record and the helpers every piece uses.
#include "wayland/saver_state.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

Saver saver;

void Fail(const std::string& message) {
    std::fprintf(stderr, "vortigrid-wayland: %s\n", message.c_str());
    std::exit(1);
}

std::uint64_t NowMicroseconds() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

bool Still() { return saver.options.frame != 0; }
