// Test programs compute the scene as the program does: on 32-bit Windows that takes the x87 unit
// at double precision, which the program sets first thing. Compiled into every test program that
// uses GoogleTest, ahead of every other static constructor, so that nothing runs before it.
#include "win32/double_precision.h"

namespace {
__attribute__((constructor(101))) void SetDoublePrecisionAtStart() { UseDoublePrecision(); }
}  // namespace
