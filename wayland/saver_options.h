// The Wayland saver's command line.
#pragma once

#include <cstdint>
#include <string>

struct SaverOptions {
    bool seedGiven = false;
    std::uint32_t seed = 0;
    std::uint64_t frame = 0;      // --frame K: the still picture after K frames; 0: animate
    std::uint64_t frames = 0;     // --frames N: end after N schedule steps; 0: no end
    std::uint64_t delay = 10000;  // microseconds of real time for one schedule step
    std::string onlyOutput;       // --only-output NAME; empty: every output
    bool wallpaper = false;
    bool printRate = false;
    std::uint32_t idleSeconds = 0;  // --idle SECONDS: its own idle daemon; 0: show at once
};

// -1 when the options are sound; else the exit code to end with at once, its output printed
// (0 after --help or --version, 2 with the usage on standard error).
int ParseSaverOptions(int argc, char** argv, SaverOptions* options);
