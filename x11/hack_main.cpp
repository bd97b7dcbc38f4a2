// The screen hack's entry point: the loop of x11/vortigrid.cpp drawing the lattice each tick.
#include "linux_common/lattice_module.h"
#include "x11/hack.h"

int main(int argc, char** argv) { return RunHack(argc, argv, DrawLatticeFrame); }
