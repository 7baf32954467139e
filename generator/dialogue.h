// weftgen's console dialogue: command line, banner, the three expressions,
// ranges, subdivisions, colours, then the scene file.
#pragma once

#include "platform/console.h"

/// Exit statuses of weftgen.
enum WeftgenStatus : int {
  kWeftgenCreated = 0,         // the file was written in full
  kWeftgenHelpShown = 0,       // -h or --help: the usage text, as asked
  kWeftgenUsage = 1,           // no file name, or an argument too long
  kWeftgenRejected = 2,        // an expression failed its test
  kWeftgenCannotOpen = 3,      // the output file could not be created
  kWeftgenWriteFailed = 4,     // writing failed, or an older file may not be replaced; it is kept
};

/// Runs one whole dialogue on `console` with the command line `argv` (argv[0]
/// the program's name) and returns the exit status. Starts from fresh
/// settings, so it can run more than once in a process. Refusals of the file
/// side are told in one line on standard error.
int run_weftgen(int argc, const char* const* argv, platform::Console& console);
