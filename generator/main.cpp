// weftgen: asks for a parametric surface and writes it as a QMZ scene file.
#include <csignal>

#include "generator/weftgen_run.h"
#include "generator/weftgen_status.h"
#include "os/std_streams.h"

int main(int argc, char** argv) {
  platform::open_closed_standard_streams();
  // A file-size limit must show as a failed write, reported and cleaned up,
  // not end the program half-way through the file.
  std::signal(SIGXFSZ, SIG_IGN);
  platform::StdConsole console;
  // When the scene goes to standard output, what the console shows goes to
  // standard error.
  platform::StdConsole messages(stdin, stderr);
  // What went to standard output (help, version, the dialogue, the batch's
  // lines) must have got there: a failed write is an error (status 4).
  return platform::finish_standard_output("weftgen", run_weftgen(argc, argv, console, messages),
                                          kWeftgenWriteFailed);
}
