// The Wayland saver's entry point: wayland/saver.cpp runs it (and says which file does what).
#include "wayland/saver.h"

int main(int argc, char** argv) { return RunSaver(argc, argv); }
