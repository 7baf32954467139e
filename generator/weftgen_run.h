// One run of weftgen: the dialogue, a surface from the command line, or a
// batch of them.
#pragma once

#include "console/console.h"

/// Runs one whole run of weftgen and returns the exit status. Without
/// options: ask_surface_plan() on `console`, then write_surface_file().
/// With options (generator/command_line.h): the surface of the command line,
/// or of each line of a batch file, without a question; refusals go to
/// standard error. When the scene goes to standard output (the name "-"),
/// everything the console would show goes to `messages` instead. Keeps
/// nothing between runs, so it can run more than once in a process.
int run_weftgen(int argc, const char* const* argv, platform::Console& console,
                platform::Console& messages);
/// run_weftgen() with one console for both.
int run_weftgen(int argc, const char* const* argv, platform::Console& console);
