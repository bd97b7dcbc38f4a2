// A picture read back from a drawing, as the image files take it.
#pragma once

#include <cstdint>
#include <vector>

// RGB, 8 bits a channel, rows top down.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};
