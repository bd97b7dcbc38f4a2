// The terminal saver as a whole, from its command line to its exit status, with the way a picture
// is written handed in: the program writes the difference from what the terminal shows
// (ComposeDifference), the benchmark's floor every cell with its own colour.
#pragma once

#include <string>
#include <vector>

#include "term/cells.h"

using ComposeFunction = void (*)(const std::vector<Cell>& cells, const CellStyle& style,
                                 Screen* screen, std::string* out);

int TermMain(int argc, char** argv, ComposeFunction compose);
