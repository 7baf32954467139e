// spinvue: shows a QMZ scene as a tumbling wire-frame.
#include "platform/std_streams.h"
#include "viewer/spinvue_run.h"

int main(int argc, char** argv) {
  platform::open_closed_standard_streams();
  return run_viewer(argc, argv);
}
