// weftgen: asks for a parametric surface and writes it as a QMZ scene file.
#include <csignal>

#include "generator/dialogue.h"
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
  return run_weftgen(argc, argv, console, messages);
}
