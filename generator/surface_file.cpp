#include "generator/surface_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/text.h"
#include "generator/expression_text.h"
#include "generator/surface_mesh.h"
#include "os/atomic_file.h"
#include "os/files.h"
#include "os/std_streams.h"

namespace {

constexpr unsigned char kSquare = 254;  // code page 437

// One line on standard error, after what the console has shown so far.
void tell_error(platform::Console& console, const SurfaceFileVoice& voice, const char* what,
                const char* name, int error, const char* afterwards = "") {
  console.flush();
  std::fprintf(stderr, "weftgen: %s%s %s: %s%s\n", voice.where.c_str(), what, name,
               std::strerror(error), afterwards);
}

// The file's contents in the plan's format.
bool write_contents(const SurfacePlan& plan, std::FILE* out, SurfaceMeshNotes& notes) {
  if (plan.format == SurfaceFormat::kQmz) return write_surface(plan, out);
  return write_surface_mesh(plan, out, notes);
}

// A solid that folds into itself, or a mesh without faces, is still written;
// the user hears of it once.
void tell_notes(platform::Console& console, const SurfaceFileVoice& voice, const SurfacePlan& plan,
                const SurfaceMeshNotes& notes) {
  if (notes.empty) {
    console.flush();
    std::fprintf(stderr,
                 "weftgen: %sthe surface has no area (a point or a curve): the mesh has no faces "
                 "(written all the same)\n",
                 voice.where.c_str());
  }
  if (!notes.folded) return;
  console.flush();
  std::fprintf(stderr,
               "weftgen: %s--thickness %g is more than the surface's curvature allows: the solid "
               "folds into itself there (written all the same)\n",
               voice.where.c_str(), plan.thickness);
}

// The scene to standard output: nothing to replace, nothing to remove.
int write_surface_to_stdout(const SurfacePlan& plan, platform::Console& console,
                            const SurfaceFileVoice& voice) {
  console.flush();
  // Standard output closed at the start is /dev/null now (so that no file
  // takes its descriptor): the scene would go nowhere.
  if (platform::standard_stream_was_closed(1)) {
    tell_error(console, voice, "cannot write", "standard output", EBADF,
               "; it was closed when weftgen started");
    return kWeftgenWriteFailed;
  }
  errno = 0;
  SurfaceMeshNotes notes;
  bool written = write_contents(plan, stdout, notes);
  int error = errno;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    if (written) error = errno;
    written = false;
  }
  if (!written) {
    tell_error(console, voice, "cannot write", "standard output", error != 0 ? error : EIO);
    return kWeftgenWriteFailed;
  }
  tell_notes(console, voice, plan, notes);
  if (!voice.quiet) {
    console.write("\n");
    console.write_cp437(kSquare);
    console.write(" File written to standard output\n");
  }
  return kWeftgenCreated;
}

}  // namespace

int write_surface_file(const SurfacePlan& plan, platform::Console& console) {
  return write_surface_file(plan, console, SurfaceFileVoice{});
}

int write_surface_file(const SurfacePlan& plan, platform::Console& console,
                       const SurfaceFileVoice& voice) {
  if (std::strcmp(plan.file_name, "-") == 0) return write_surface_to_stdout(plan, console, voice);

  // The file, found case-blind. Lines end with CR LF, written explicitly.
  const std::string path = platform::resolve_case_blind(plan.file_name);
  // The surface, sampled and written once the file is open; every write and
  // the close are checked.
  SurfaceMeshNotes notes;
  const platform::SafeWrite done = platform::write_file_safely(path, [&](std::FILE* out) {
    // Room for the final message, and a word while the surface is sampled.
    if (!voice.quiet) console.write("\n");
    if (!voice.quiet && console.is_terminal()) {
      console.note_cursor();
      console.write("Thinking...");
    }
    return write_contents(plan, out, notes);
  });
  using Outcome = platform::SafeWrite::Outcome;
  if (done.outcome == Outcome::kRefused) {
    // An existing scene that cannot be replaced safely is left as it was.
    console.flush();
    std::fprintf(stderr, "weftgen: %scannot replace %s: %s; it was left as it was\n",
                 voice.where.c_str(), plan.file_name, done.refusal.c_str());
    return kWeftgenWriteFailed;
  }
  if (done.outcome == Outcome::kNotOpened) {
    tell_error(console, voice, "cannot create", plan.file_name, done.error);
    return kWeftgenCannotOpen;
  }

  // "Thinking..." goes, then the outcome. A terminal without escape
  // sequences keeps it, and the outcome follows on the next line.
  if (!voice.quiet && console.writes_escapes()) {
    console.return_to_noted_cursor();
    console.clear_to_end_of_line();
  } else if (!voice.quiet && console.is_terminal()) {
    console.write("\n");
  }
  if (!done) {
    // What was written is removed, never a device or a link, nor an older
    // scene that a complete file would have replaced.
    tell_error(console, voice, "cannot write", plan.file_name, done.error != 0 ? done.error : EIO,
               done.removed ? "; the unfinished file was removed" : "");
    return kWeftgenWriteFailed;
  }
  tell_notes(console, voice, plan, notes);
  if (voice.quiet) return kWeftgenCreated;
  char shown[kFileNameSize];
  std::snprintf(shown, sizeof shown, "%s", plan.file_name);
  str_upper(shown);
  console.write_cp437(kSquare);
  console.print(" File %s successfully created!\n", shown);
  return kWeftgenCreated;
}

bool name_ends_with_separator(const char* name) {
  const size_t length = std::strlen(name);
  return length > 0 && (name[length - 1] == '/' || name[length - 1] == '\\');
}

void add_scene_extension(char (&file_name)[kFileNameSize], const char* extension) {
  if (std::strcmp(file_name, "-") == 0 || str_find_char('.', file_name) != -1) return;
  if (platform::names_device_or_pipe(file_name)) return;
  // Fits: names longer than kMaxFileNameArgument are refused before, and
  // every extension is three letters.
  const std::string dotted = std::string(".") + extension;
  str_add_default_extension(file_name, sizeof file_name, dotted.c_str());
}
