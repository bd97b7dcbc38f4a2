// The Wayland saver's entry point: wayland/saver.cpp does everything.
#include "wayland/saver.h"

int main(int argc, char** argv) { return RunSaver(argc, argv); }
