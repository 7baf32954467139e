// weftgen: asks for a parametric surface and writes it as a QMZ scene file.
#include <csignal>

#include "generator/dialogue.h"

int main(int argc, char** argv) {
  // A file-size limit must show as a failed write, reported and cleaned up,
  // not end the program half-way through the file.
  std::signal(SIGXFSZ, SIG_IGN);
  platform::StdConsole console;
  return run_weftgen(argc, argv, console);
}
