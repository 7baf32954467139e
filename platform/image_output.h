// Writing a file by way of a temporary file beside it, renamed over the
// target once everything is written, so that a failure at any point leaves
// the old file (or no file) and never a partial one.
//
// Private to the image writers; meant to give way to a shared atomic file
// helper, with open_replacing() as the one place that changes.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace platform {

/// A file being written under a temporary name. The destructor discards it
/// unless commit() succeeded.
class ReplacingFile {
 public:
  virtual ~ReplacingFile() = default;
  /// The stream to write to, open for binary writing.
  virtual std::FILE* stream() = 0;
  /// Flushes, syncs and closes the temporary file, then renames it over the
  /// target. False on any failure, with the temporary file removed and the
  /// target untouched.
  virtual bool commit() = 0;
};

/// Opens a temporary file in the folder of `path` (of a link's file, when
/// `path` is a link, so the link stays one), with an existing file's
/// permission bits. nullptr when it cannot be created; nothing is then left.
std::unique_ptr<ReplacingFile> open_replacing(const std::string& path);

}  // namespace platform
