// A picture as a PNG file (libpng), renamed into place when complete. Nothing but the pixels goes
// into it (no time stamp), so the same picture gives the same bytes.
#pragma once

#include <string>

#include "offscreen/picture.h"

bool WritePng(const std::string& path, const Picture& picture, std::string* error);
