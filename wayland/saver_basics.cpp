// The saver's one line before exit 1, and its clock.
#include "wayland/saver_basics.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

void Fail(const std::string& message) {
    std::fprintf(stderr, "vortigrid-wayland: %s\n", message.c_str());
    std::exit(1);
}

std::uint64_t NowMicroseconds() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
