// The X11 screen hack without its entry point, so that the benchmark's floor runs the same
// window, loop, pace and presentation with a frame of its own.
#pragma once

// Parses the command line, opens or adopts the window and runs the frame loop, calling drawFrame
// once a tick with the scene started and its context current. Returns the exit code.
int RunHack(int argc, char** argv, void (*drawFrame)());
