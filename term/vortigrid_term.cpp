// vortigrid-term's entry: the saver (saver.cpp) writing each picture as the difference from the
// last.
#include "term/cells.h"
#include "term/saver.h"

int main(int argc, char** argv) { return TermMain(argc, argv, ComposeDifference); }
