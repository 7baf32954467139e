// Writing a SurfacePlan as its scene file, with what the console shows
// meanwhile; the step after the dialogue.
#pragma once

#include <string>

#include "console/console.h"
#include "generator/surface.h"
#include "generator/weftgen_status.h"

/// Writes the scene file plan.file_name, found case-blind: an existing file
/// whose name differs only in case is the one written, and an older scene of
/// that name is replaced only by a complete new one. On a terminal the
/// console shows "Thinking..." while the surface is sampled; the outcome is
/// the line "File NAME successfully created!" (the name in capitals) on the
/// console, or one line on standard error. Returns kWeftgenCreated,
/// kWeftgenCannotOpen or kWeftgenWriteFailed (the unfinished file removed).
int write_surface_file(const SurfacePlan& plan, platform::Console& console);

/// How write_surface_file() speaks, beyond the dialogue's way.
struct SurfaceFileVoice {
  /// Nothing on the console on success: no "Thinking...", no final line.
  bool quiet = false;
  /// Put after "weftgen: " in the error lines, to say where the surface
  /// came from ("list.txt:3: ").
  std::string where;
};

/// write_surface_file() as `voice` says. The name "-" writes the scene to
/// standard output (the console is then expected to be standard error); the
/// final line is then "File written to standard output".
int write_surface_file(const SurfacePlan& plan, platform::Console& console,
                       const SurfaceFileVoice& voice);

/// True when the last component of `name` is empty ("dir/", "a\\"): such a
/// name is a folder, never a scene file.
bool name_ends_with_separator(const char* name);

/// Adds ".qmz" (or "." and `extension`, a mesh's "obj", "stl" or "ply") to
/// a file name without a dot, as the dialogue does, except to "-" (standard
/// output) and to a name that already exists as a device, a FIFO or a socket
/// (/dev/null, /dev/full, a named pipe): those are written as they are.
void add_scene_extension(char (&file_name)[kFileNameSize], const char* extension = "qmz");
