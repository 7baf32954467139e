// spinvue: shows a QMZ scene as a tumbling wire-frame.
#include <csignal>

#include "os/std_streams.h"
#include "viewer/spinvue_run.h"

int main(int argc, char** argv) {
  platform::open_closed_standard_streams();
  // A file-size limit must show as a failed write of the export, reported
  // and cleaned up, not end the program without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  // The usage text and the version are all spinvue writes on standard
  // output; a failed write of them is an error (status 4).
  return platform::finish_standard_output("spinvue", run_viewer(argc, argv), kViewerExitNoPicture);
}
