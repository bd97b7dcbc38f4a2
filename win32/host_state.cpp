/*
 * Defines the one state object that the window procedures share.
 */
#include "win32/host_state.h"

HostState hostState;
