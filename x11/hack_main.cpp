// The screen hack's entry point: the loop of x11/vortigrid.cpp drawing the lattice each tick.
#include "x11/hack.h"
#include "x11/lattice_module.h"

int main(int argc, char** argv) { return RunHack(argc, argv, DrawLatticeFrame); }
