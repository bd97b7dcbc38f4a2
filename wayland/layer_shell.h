// The layer shell's generated client header, for C++: the protocol names an argument
// "namespace", a word C++ keeps for itself, so it is renamed while the header is read.
#pragma once

#define namespace layer_namespace
#include "wlr-layer-shell-client-protocol.h"
#undef namespace
