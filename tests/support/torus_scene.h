// The torus scene the benchmarks and the large-frame tests draw: `rows`
// rings of `columns` points (radii 3 and 1 around the z axis), drawn ring
// by ring, each ring begun by a move to its first point and drawn on in
// colour ring % 15 + 1. At 255 x 257 it is the largest scene the loader
// accepts: 65535 points and 65535 path steps.
//
//   torus_draft(rows, columns)              the scene, in double precision
//   write_torus_scene(path, rows, columns)  its file, as the writer writes it
//   LargestTorusFile::path()                the largest torus, written once
//                                           into a temporary folder of its
//                                           own; the folder and all in it are
//                                           removed when the program ends
#pragma once

#include <ftw.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scene/scene_writer.h"

namespace weft_test {

constexpr int kLargestTorusRows = 255, kLargestTorusColumns = 257;

inline SceneDraft torus_draft(int rows, int columns) {
  const double pi = 3.14159265358979323846;
  SceneDraft draft;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const double u = 2 * pi * r / rows, v = 2 * pi * c / columns;
      const uint32_t p = draft.point((3 + std::cos(v)) * std::cos(u),
                                     (3 + std::cos(v)) * std::sin(u), std::sin(v));
      if (c == 0) {
        draft.move(p);
      } else {
        draft.draw(p, static_cast<int16_t>(r % 15 + 1));
      }
    }
  }
  return draft;
}

/// False when the file could not be written in full.
inline bool write_torus_scene(const std::string& path, int rows, int columns) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = write_scene(f, torus_draft(rows, columns));
  return std::fclose(f) == 0 && written;
}

class LargestTorusFile {
 public:
  /// The file's path; the program ends (abort) when it cannot be written.
  static const std::string& path() { return instance().path_; }
  /// The folder that holds it, for other files of the same run.
  static const std::string& folder() { return instance().folder_; }

 private:
  LargestTorusFile() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
    pattern += "/weft-torus-XXXXXX";
    if (::mkdtemp(&pattern[0]) == nullptr) std::abort();
    folder_ = pattern;
    path_ = folder_ + "/largest.qmz";
    if (!write_torus_scene(path_, kLargestTorusRows, kLargestTorusColumns)) std::abort();
  }
  ~LargestTorusFile() {
    ::nftw(
        folder_.c_str(),
        [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p), 0; }, 16,
        FTW_DEPTH | FTW_PHYS);
  }
  static const LargestTorusFile& instance() {
    static const LargestTorusFile file;
    return file;
  }

  std::string folder_, path_;
};

}  // namespace weft_test
