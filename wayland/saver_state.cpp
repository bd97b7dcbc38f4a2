// The saver's one state record and the helpers every piece uses.
#include "wayland/saver_state.h"

Saver saver;

bool Still() { return saver.options.frame != 0; }
