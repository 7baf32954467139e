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
