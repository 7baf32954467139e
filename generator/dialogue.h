// weftgen's console dialogue: command line, banner, the three expressions,
// ranges, subdivisions and colours, which make a SurfacePlan; then the scene
// file is written from the plan.
#pragma once

#include "console/console.h"
#include "generator/surface.h"
#include "generator/weftgen_status.h"

/// Asks for a surface on `console`, with the command line `argv` (argv[0]
/// the program's name), and fills `plan` from fresh values. True when the
/// plan is complete and the file is to be written; false when the run ends
/// here (usage or help shown, an expression rejected) with `status`.
bool ask_surface_plan(int argc, const char* const* argv, platform::Console& console,
                      SurfacePlan& plan, int& status);

/// The usage text, shown without arguments and for -h.
void write_weftgen_usage(platform::Console& console);

/// The box that opens the dialogue.
void write_weftgen_banner(platform::Console& console, const char* var1, const char* var2);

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
