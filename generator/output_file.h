// The scene file while weftgen writes it. A new scene takes the place of an
// older file of the same name only once it is complete: until then it is
// written to a temporary file beside it, so that a full disk, a file-size
// limit or Ctrl-C never costs the user the scene that was there before.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  /// An unfinished file is discarded.
  ~OutputFile();

  /// Opens `path` (already resolved case-blind) for writing, binary. When it
  /// names a regular file, or a link to one, or nothing yet, the data go to
  /// a new file ".<name>.XXXXXX" in the same directory, with the permission
  /// bits (and owner) of the existing file, or those a new file gets
  /// (0666 less the umask); while it exists, SIGINT, SIGTERM and SIGHUP
  /// remove it before ending the program. Anything else (a device, a FIFO,
  /// a link to one), or a regular file that cannot be replaced that way (it
  /// is read-only, has other hard links or another owner that cannot be
  /// kept, or the directory does not take a new file), is opened and
  /// written directly, emptied at once. nullptr with errno when the file
  /// cannot be opened.
  std::FILE* open(const std::string& path);

  /// Flushes and closes the file and, when a temporary file was written,
  /// syncs it and renames it over `path`. False with errno when any of this
  /// fails; the unfinished file is then discarded as by discard().
  bool commit();

  /// Closes the file when still open and removes what was written: the
  /// temporary file, or a regular file written directly (never a device or
  /// a link). An older file replaced through a temporary one is untouched.
  /// True when an unfinished file was removed.
  bool discard();

  /// True while the data go to a temporary file.
  bool replacing() const { return !temp_path_.empty(); }

 private:
  bool open_temporary(const std::string& directory, const std::string& name,
                      const struct stat* existing);

  std::FILE* file_ = nullptr;
  std::string target_;           // the file the scene becomes; a link's own file
  std::string temp_path_;        // the temporary file while replacing, else empty
  bool direct_regular_ = false;  // written directly into a regular file
};
