// One run of spinvue from its command line: the usage text, the options,
// the scene, then the frame loop, steering or an export.
#pragma once

#include <cstdint>

#include "screen/driver.h"
#include "viewer/viewer.h"

/// Writes the usage text to standard output.
void print_usage();

/// The whole run for the command line `argv` (argv[0] the program), with the
/// random generator seeded from `seed`, shown on `driver` (not owned) or,
/// when it is nullptr, on the driver platform::start_graphics() picks.
/// Returns the exit status (ViewerExit).
int run_viewer(int argc, const char* const* argv, uint16_t seed,
               platform::Driver* driver = nullptr);

/// The same, seeded from the low 16 bits of the clock's seconds.
int run_viewer(int argc, const char* const* argv);
