// qmztool: the scene library for scripts.
//
//   qmztool write FILE      reads "point X Y Z" and "step POINT COLOUR" lines
//                           (numbers in decimal) from standard input and
//                           writes them as the scene FILE ("-": standard
//                           output), as every writer of the project does
//   qmztool check FILE      loads FILE; prints "POINTS STEPS", or the reason
//                           it was refused and the line ("line-missing 7")
//   qmztool colours FILE    the colours of the drawing steps, each taken
//                           modulo 16 as the palette does, without 0, sorted,
//                           one a line
//
// Exit status 0 on success, 1 when the input or the scene is refused, 2 on a
// wrong command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "scene/scene_reader.h"
#include "scene/scene_writer.h"

namespace {

std::FILE* open_plain(const char* name, const char* mode) { return std::fopen(name, mode); }

const char* refusal_name(SceneRefusal refusal) {
  switch (refusal) {
    case SceneRefusal::kNone: return "none";
    case SceneRefusal::kCannotOpen: return "cannot-open";
    case SceneRefusal::kLineMissing: return "line-missing";
    case SceneRefusal::kLineTooLong: return "line-too-long";
    case SceneRefusal::kCoordinateOutOfRange: return "coordinate-out-of-range";
    case SceneRefusal::kStepPointOutOfRange: return "step-point-out-of-range";
    case SceneRefusal::kNoMemory: return "no-memory";
    case SceneRefusal::kNotFound: return "not-found";
    case SceneRefusal::kDirectory: return "directory";
    case SceneRefusal::kNotRegularFile: return "not-regular-file";
    case SceneRefusal::kNoPermission: return "no-permission";
    case SceneRefusal::kEmpty: return "empty";
    case SceneRefusal::kEmptyPipe: return "empty-pipe";
    case SceneRefusal::kLineUnended: return "line-unended";
    case SceneRefusal::kCountOutOfRange: return "count-out-of-range";
    case SceneRefusal::kColorOutOfRange: return "color-out-of-range";
  }
  return "unknown";
}

// Reads a whole number field; false unless the text is one.
bool parse_number(const char* text, double& value) {
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == '\0';
}

// A whole number that a step line can hold.
bool is_count(double value) {
  return value >= 0 && value <= 65535 && value == static_cast<int>(value);
}

int write_command(const char* name) {
  SceneDraft draft;
  char line[512];
  int number = 0;
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    ++number;
    char word[16] = "";
    char a[128] = "", b[128] = "", c[128] = "";
    const int fields = std::sscanf(line, "%15s %127s %127s %127s", word, a, b, c);
    double x = 0, y = 0, z = 0;
    if (fields == 4 && std::strcmp(word, "point") == 0 && parse_number(a, x) &&
        parse_number(b, y) && parse_number(c, z)) {
      draft.point(x, y, z);
    } else if (fields == 3 && std::strcmp(word, "step") == 0 && parse_number(a, x) &&
               parse_number(b, y) && is_count(x) && is_count(y)) {
      draft.draw(static_cast<uint32_t>(x), static_cast<int16_t>(static_cast<uint16_t>(y)));
    } else if (fields > 0) {
      std::fprintf(stderr, "qmztool: line %d: not \"point X Y Z\" or \"step POINT COLOUR\"\n",
                   number);
      return 1;
    }
  }
  const bool to_stdout = std::strcmp(name, "-") == 0;
  std::FILE* out = to_stdout ? stdout : std::fopen(name, "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "qmztool: cannot create %s\n", name);
    return 1;
  }
  bool ok = write_scene(out, draft);
  ok = (to_stdout ? std::fflush(out) : std::fclose(out)) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "qmztool: cannot write %s\n", name);
    return 1;
  }
  return 0;
}

int check_command(const char* name, bool colours) {
  Scene scene;
  const SceneLoad load = load_scene(scene, name, open_plain);
  if (!load.ok()) {
    std::printf("%s %u\n", refusal_name(load.refusal), static_cast<unsigned>(load.line));
    return 1;
  }
  if (!colours) {
    std::printf("%u %u\n", static_cast<unsigned>(scene.point_count),
                static_cast<unsigned>(scene.path_count));
    return 0;
  }
  std::set<int> seen;
  for (int i = 1; i <= scene.path_count; ++i) {
    const int colour = scene.path[i].color % 16;
    if (colour != 0) seen.insert(colour);
  }
  for (int colour : seen) std::printf("%d\n", colour);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "write") == 0) return write_command(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "check") == 0) return check_command(argv[2], false);
  if (argc == 3 && std::strcmp(argv[1], "colours") == 0) return check_command(argv[2], true);
  std::fprintf(stderr, "usage: qmztool write|check|colours FILE\n");
  return 2;
}
