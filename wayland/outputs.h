// The compositor's outputs: their modes, scales and names (wl_output, or zxdg_output_v1 before
// wl_output version 4), as they come and go.
#pragma once

#include <cstdint>

#include "wayland/saver_state.h"

// The output's name through xdg-output, where wl_output gives none and the manager is bound.
void NameThroughXdgOutput(Output& output);
void AddOutput(std::uint32_t name, std::uint32_t version);
// Its surface goes with it; the one output --only-output names going ends the saver.
void RemoveOutput(Output* output);
