// Writing a new version of a file without ever losing the old one.
//
// A regular file is never written in place: the new contents go to a
// temporary file in the same directory, named ".NAME.unfinished-XXXXXX",
// which takes the old file's place by a rename only once it is complete.
// Until then the old file stays byte for byte as it was, whatever happens:
// a full disk, a file-size limit, a failed write, or a signal (the
// temporary file is removed by the signal registry, os/signals.h, and
// the program ends of the signal). Only SIGKILL or a crash of the machine
// can leave a ".NAME.unfinished-XXXXXX" file behind; the old file is whole
// then too.
//
// When a file cannot be replaced that way (its directory takes no new file,
// its owner could not be kept, it has other hard links), the write is
// refused before anything is written, with a reason. A device or a FIFO
// (or a link to one) is opened and written directly, as it must be.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>

#include "os/signals.h"

namespace platform {

class AtomicFile {
 public:
  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  /// An unfinished file is discarded.
  ~AtomicFile();

  /// Opens a new version of `path` for writing, binary. When `path` names a
  /// regular file, a link to one (the file is replaced, the link stays), or
  /// nothing yet, the data go to a temporary file beside it that gets the
  /// old file's permission bits, owner and group (the group only where
  /// allowed; otherwise the group gets no more than others), or those of a
  /// new file (0666 less the umask). Anything else is opened and written
  /// directly, without creating or emptying it.
  ///
  /// nullptr with errno when the file cannot be opened. When an existing
  /// file may not be replaced, refused() is then true and refusal() says
  /// why; the file is untouched. A new file that cannot be made, or an
  /// existing one without write permission, is no refusal: errno alone
  /// tells why, as for fopen.
  std::FILE* open(const std::string& path);

  /// Flushes, syncs and closes the file and renames the temporary file over
  /// the old one. False with errno when any of this fails; the unfinished
  /// file is then discarded as by discard().
  bool commit();

  /// Closes the file when still open and removes the temporary file. The
  /// old file, a device or a FIFO are never removed. True when a temporary
  /// file was removed.
  bool discard();

  /// True while the data go to a temporary file.
  bool replacing() const { return !temp_path_.empty(); }

  /// After open() gave nullptr: true when an existing file was refused.
  bool refused() const { return !refusal_.empty(); }
  /// Why, in a few words ending with the system's message where there is
  /// one, e.g. "no temporary file can be made beside it: Permission
  /// denied"; "" when nothing was refused.
  const std::string& refusal() const { return refusal_; }

 private:
  bool open_temporary(const std::string& target, const struct stat* existing);
  std::FILE* refuse(const std::string& reason, int error);

  std::FILE* file_ = nullptr;
  std::string target_;     // the file the new version becomes; a link's own file
  std::string temp_path_;  // the temporary file while replacing, else empty
  CleanupId cleanup_ = -1;
  std::string refusal_;
};

/// How write_file_safely() went.
struct SafeWrite {
  enum class Outcome {
    kWritten,     ///< the file is in place, complete
    kRefused,     ///< an existing file may not be replaced; it is untouched
    kNotOpened,   ///< the file could not be opened (`error`)
    kNotWritten,  ///< writing or putting it in place failed; it is discarded
  };
  Outcome outcome = Outcome::kWritten;
  int error = 0;         ///< errno of the failure; 0 when the writer failed without one
  std::string refusal;   ///< kRefused: why, as AtomicFile::refusal() says it
  bool removed = false;  ///< kNotWritten: an unfinished temporary file was removed
  explicit operator bool() const { return outcome == Outcome::kWritten; }
};

/// The one way both programs write a file: opens `path` through an
/// AtomicFile, lets `write` write the whole contents to the stream (true
/// when it did), then checks the stream and commits. Whatever fails, no
/// partial file is left and an old file of that name keeps its bytes.
/// `write` is called only once the file is open.
SafeWrite write_file_safely(const std::string& path, const std::function<bool(std::FILE*)>& write);

}  // namespace platform
