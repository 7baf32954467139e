// spinvue: shows a QMZ scene as a tumbling wire-frame.
#include "os/std_streams.h"
#include "viewer/animation.h"

int main(int argc, char** argv) {
  platform::open_closed_standard_streams();
  return run_viewer(argc, argv);
}
