#include "generator/surface_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "generator/expression_text.h"
#include "generator/output_file.h"
#include "platform/files.h"

namespace {

constexpr unsigned char kSquare = 254;  // code page 437

// One line on standard error, after what the console has shown so far.
void tell_error(platform::Console& console, const char* what, const char* name, int error,
                const char* afterwards = "") {
  console.flush();
  std::fprintf(stderr, "weftgen: %s %s: %s%s\n", what, name, std::strerror(error), afterwards);
}

}  // namespace

int write_surface_file(const SurfacePlan& plan, platform::Console& console) {
  // The file, found case-blind. Lines end with CR LF, written explicitly.
  const std::string path = platform::resolve_case_blind(plan.file_name);
  OutputFile output;
  std::FILE* out = output.open(path);
  if (out == nullptr && output.refused()) {
    // An existing scene that cannot be replaced safely is left as it was.
    console.flush();
    std::fprintf(stderr, "weftgen: cannot replace %s: %s; it was left as it was\n", plan.file_name,
                 output.refusal().c_str());
    return kWeftgenWriteFailed;
  }
  if (out == nullptr) {
    tell_error(console, "cannot create", plan.file_name, errno);
    return kWeftgenCannotOpen;
  }

  // Room for the final message, and a word while the surface is sampled.
  console.write("\n");
  if (console.is_terminal()) {
    console.note_cursor();
    console.write("Thinking...");
  }

  // The surface; every write and the close are checked.
  errno = 0;
  bool written = write_surface(plan, out);
  int error = errno;
  if (written && std::ferror(out)) written = false;
  if (written && !output.commit()) {
    written = false;
    error = errno;
  }

  // "Thinking..." goes, then the outcome. A terminal without escape
  // sequences keeps it, and the outcome follows on the next line.
  if (console.writes_escapes()) {
    console.return_to_noted_cursor();
    console.clear_to_end_of_line();
  } else if (console.is_terminal()) {
    console.write("\n");
  }
  if (!written) {
    // Removes what was written, never a device or a link, nor an older
    // scene that a complete file would have replaced.
    const bool removed = output.discard();
    tell_error(console, "cannot write", plan.file_name, error != 0 ? error : EIO,
               removed ? "; the unfinished file was removed" : "");
    return kWeftgenWriteFailed;
  }
  char shown[kFileNameSize];
  std::snprintf(shown, sizeof shown, "%s", plan.file_name);
  str_upper(shown);
  console.write_cp437(kSquare);
  console.print(" File %s successfully created!\n", shown);
  return kWeftgenCreated;
}
