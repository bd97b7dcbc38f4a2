// --idle SECONDS: the saver as its own idle daemon. It stays connected, shows the saver each time
// the seat has been idle that long, and takes it away again on the saver's ending input.
#pragma once

#include "wayland/saver_options.h"

int RunIdleMode(const SaverOptions& options);
