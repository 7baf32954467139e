// spinvue: shows a QMZ scene as a tumbling wire-frame.
#include "viewer/animation.h"

int main(int argc, char** argv) { return run_viewer(argc, argv); }
