// Writing a SurfacePlan as its scene file, with what the console shows
// meanwhile; the step after the dialogue.
#pragma once

#include "generator/surface.h"
#include "generator/weftgen_status.h"
#include "platform/console.h"

/// Writes the scene file plan.file_name, found case-blind: an existing file
/// whose name differs only in case is the one written, and an older scene of
/// that name is replaced only by a complete new one. On a terminal the
/// console shows "Thinking..." while the surface is sampled; the outcome is
/// the line "File NAME successfully created!" (the name in capitals) on the
/// console, or one line on standard error. Returns kWeftgenCreated,
/// kWeftgenCannotOpen or kWeftgenWriteFailed (the unfinished file removed).
int write_surface_file(const SurfacePlan& plan, platform::Console& console);
