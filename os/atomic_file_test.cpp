#include "os/atomic_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace {

using platform::AtomicFile;
using Names = std::vector<std::string>;

using weft_test::entries;
using weft_test::read_file;
using weft_test::ScratchDir;

void make_file(const std::string& path, const std::string& bytes, mode_t mode) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fputs(bytes.c_str(), f);
  std::fclose(f);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

mode_t mode_of(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool is_link(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Writes `bytes` through a fresh AtomicFile on `path` and commits.
bool write_whole(const std::string& path, const std::string& bytes, bool* replacing = nullptr) {
  AtomicFile out;
  std::FILE* f = out.open(path);
  if (f == nullptr) return false;
  if (replacing != nullptr) *replacing = out.replacing();
  if (std::fputs(bytes.c_str(), f) < 0) return false;
  return out.commit();
}

// The umask of this process for the lifetime of the object.
class Umask {
 public:
  explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
  ~Umask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

TEST(AtomicFile, NewFileGetsTheUmaskPermissionsAndNothingElseIsLeft) {
  const mode_t masks[] = {022, 077, 002, 0};
  for (mode_t mask : masks) {
    ScratchDir dir;
    {
      Umask m(mask);
      bool replacing = false;
      ASSERT_TRUE(write_whole(dir / "surf.qmz", "new\r\n", &replacing)) << std::oct << mask;
      EXPECT_TRUE(replacing);
    }
    EXPECT_EQ(mode_of(dir / "surf.qmz"), 0666 & ~mask) << std::oct << mask;
    EXPECT_EQ(read_file(dir / "surf.qmz"), "new\r\n");
    EXPECT_EQ(entries(dir.path()), Names{"surf.qmz"});
  }
}

TEST(AtomicFile, ExistingFileKeepsItsModeAndGetsTheNewBytes) {
  const mode_t modes[] = {0600, 0640, 0664, 0604, 0755};
  for (mode_t mode : modes) {
    ScratchDir dir;
    make_file(dir / "surf.qmz", "old scene, longer than the new one\r\n", mode);
    Umask m(077);  // must not apply to a file that is replaced
    ASSERT_TRUE(write_whole(dir / "surf.qmz", "new\r\n")) << std::oct << mode;
    EXPECT_EQ(mode_of(dir / "surf.qmz"), mode) << std::oct << mode;
    EXPECT_EQ(read_file(dir / "surf.qmz"), "new\r\n");
    EXPECT_EQ(entries(dir.path()), Names{"surf.qmz"});
  }
}

TEST(AtomicFile, TheOldFileStaysWholeUntilTheCommit) {
  ScratchDir dir;
  make_file(dir / "surf.qmz", "old\r\n", 0644);
  AtomicFile out;
  std::FILE* f = out.open(dir / "surf.qmz");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(out.replacing());
  std::fputs("new\r\n", f);
  std::fflush(f);
  EXPECT_EQ(read_file(dir / "surf.qmz"), "old\r\n");
  // A discarded write removes its own file and nothing else.
  EXPECT_TRUE(out.discard());
  EXPECT_EQ(read_file(dir / "surf.qmz"), "old\r\n");
  EXPECT_EQ(entries(dir.path()), Names{"surf.qmz"});
}

// In a child process, with files limited to 64 bytes (and SIGXFSZ ignored,
// as weftgen does), writes 4 kB over `path`; the child's exit status is 0
// when the write failed with EFBIG and the failure was reported, 1 when it
// was reported as a success.
int write_beyond_a_size_limit(const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {64, 64};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    AtomicFile out;
    std::FILE* f = out.open(path);
    if (f == nullptr) ::_exit(2);
    const std::string line(99, 'x');
    bool ok = true;
    for (int i = 0; i < 40 && ok; ++i) ok = std::fprintf(f, "%s\r\n", line.c_str()) > 0;
    ok = ok && !std::ferror(f) && out.commit();
    const int error = errno;
    if (!ok) out.discard();
    ::_exit(ok ? 1 : (error == EFBIG ? 0 : 3));
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AtomicFile, AFailedWriteKeepsTheOlderFileAndLeavesNothing) {
  ScratchDir dir;
  make_file(dir / "old.qmz", "old scene\r\n", 0640);
  EXPECT_EQ(write_beyond_a_size_limit(dir / "old.qmz"), 0);
  EXPECT_EQ(read_file(dir / "old.qmz"), "old scene\r\n");
  EXPECT_EQ(mode_of(dir / "old.qmz"), 0640u);
  EXPECT_EQ(write_beyond_a_size_limit(dir / "new.qmz"), 0);
  EXPECT_EQ(entries(dir.path()), Names{"old.qmz"});
}

TEST(AtomicFile, ALinkIsWrittenThroughAndStaysALink) {
  ScratchDir dir;
  ASSERT_EQ(::mkdir((dir / "scenes").c_str(), 0755), 0);
  make_file(dir / "scenes/real.qmz", "old\r\n", 0600);
  ASSERT_EQ(::symlink("scenes/real.qmz", (dir / "link.qmz").c_str()), 0);
  bool replacing = false;
  ASSERT_TRUE(write_whole(dir / "link.qmz", "new\r\n", &replacing));
  EXPECT_TRUE(replacing);
  EXPECT_TRUE(is_link(dir / "link.qmz"));
  EXPECT_EQ(read_file(dir / "scenes/real.qmz"), "new\r\n");
  EXPECT_EQ(mode_of(dir / "scenes/real.qmz"), 0600u);
  EXPECT_EQ(entries(dir.path()), (Names{"link.qmz", "scenes"}));
  EXPECT_EQ(entries(dir / "scenes"), Names{"real.qmz"});
  // A failed write through the link keeps both the link and the old file.
  EXPECT_EQ(write_beyond_a_size_limit(dir / "link.qmz"), 0);
  EXPECT_TRUE(is_link(dir / "link.qmz"));
  EXPECT_EQ(read_file(dir / "scenes/real.qmz"), "new\r\n");
  EXPECT_EQ(entries(dir / "scenes"), Names{"real.qmz"});
}

TEST(AtomicFile, DevicesAndFifosAreWrittenDirectlyAndNeverRemoved) {
  ScratchDir dir;
  // A device behind a link: written, and neither removed after a failure.
  if (::access("/dev/full", W_OK) == 0) {
    ASSERT_EQ(::symlink("/dev/full", (dir / "full.qmz").c_str()), 0);
    AtomicFile out;
    std::FILE* f = out.open(dir / "full.qmz");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(out.replacing());
    std::fputs("new\r\n", f);
    EXPECT_FALSE(out.commit());
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_FALSE(out.discard());
    EXPECT_TRUE(is_link(dir / "full.qmz"));
  }
  // A FIFO with a reader: the bytes go through it.
  ASSERT_EQ(::mkfifo((dir / "pipe.qmz").c_str(), 0600), 0);
  const int reader = ::open((dir / "pipe.qmz").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(write_whole(dir / "pipe.qmz", "new\r\n"));
  char got[16] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 5);
  EXPECT_STREQ(got, "new\r\n");
  ::close(reader);
  // A pipe by its name in /proc, as /dev/stdout names the pipe of a shell
  // command line: its link leads to "pipe:[...]", in no folder.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_TRUE(write_whole("/proc/self/fd/" + std::to_string(ends[1]), "piped\r\n"));
  ::close(ends[1]);
  char piped[16] = {};
  EXPECT_EQ(::read(ends[0], piped, sizeof piped), 7);
  EXPECT_STREQ(piped, "piped\r\n");
  ::close(ends[0]);
  // A directory: refused, and no refusal of a file to replace.
  ASSERT_EQ(::mkdir((dir / "folder.qmz").c_str(), 0755), 0);
  AtomicFile out;
  EXPECT_EQ(out.open(dir / "folder.qmz"), nullptr);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(out.refused());
  // No temporary file was made for any of them.
  for (const std::string& name : entries(dir.path())) EXPECT_NE(name[0], '.') << name;
}

TEST(AtomicFile, AFileWithOtherHardLinksIsRefusedAndKept) {
  ScratchDir dir;
  make_file(dir / "one.qmz", "old\r\n", 0644);
  ASSERT_EQ(::link((dir / "one.qmz").c_str(), (dir / "two.qmz").c_str()), 0);
  AtomicFile out;
  EXPECT_EQ(out.open(dir / "one.qmz"), nullptr);
  EXPECT_TRUE(out.refused());
  EXPECT_EQ(out.refusal(), "it has other hard links, which would keep the old contents");
  EXPECT_EQ(read_file(dir / "one.qmz"), "old\r\n");
  EXPECT_EQ(read_file(dir / "two.qmz"), "old\r\n");
  EXPECT_EQ(entries(dir.path()), (Names{"one.qmz", "two.qmz"}));
}

TEST(AtomicFile, ALinkToNothingYetMakesItsFile) {
  ScratchDir dir;
  ASSERT_EQ(::symlink("made.qmz", (dir / "link.qmz").c_str()), 0);
  ASSERT_TRUE(write_whole(dir / "link.qmz", "new\r\n"));
  EXPECT_TRUE(is_link(dir / "link.qmz"));
  EXPECT_EQ(read_file(dir / "made.qmz"), "new\r\n");
  EXPECT_EQ(entries(dir.path()), (Names{"link.qmz", "made.qmz"}));
}

// Runs `body` in a child process as the user nobody when this process is
// root (permissions do not stop root), else as this user. Returns the
// child's exit status, or -1.
template <typename Body>
int as_ordinary_user(Body body) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(100);
    }
    ::_exit(body());
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In a child, as an ordinary user: opens `path` and expects a refusal that
// begins with `reason`. Exit status 0 when so, 1 when it was opened, 2 when
// the reason differs.
int expect_refusal_as_user(const std::string& path, const std::string& reason) {
  return as_ordinary_user([&] {
    AtomicFile out;
    if (std::FILE* f = out.open(path)) {
      std::fputs("new\r\n", f);
      out.commit();
      return 1;
    }
    return out.refused() && out.refusal().compare(0, reason.size(), reason) == 0 ? 0 : 2;
  });
}

TEST(AtomicFile, AFileThatCannotBeReplacedSafelyIsRefusedAndKeptByteForByte) {
  ScratchDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  // A directory that takes no new file, with a scene anyone may write.
  ASSERT_EQ(::mkdir((dir / "locked").c_str(), 0755), 0);
  make_file(dir / "locked/surf.qmz", "old scene\r\n", 0666);
  ASSERT_EQ(::chmod((dir / "locked").c_str(), 0555), 0);
  EXPECT_EQ(expect_refusal_as_user(dir / "locked/surf.qmz",
                                   "no temporary file can be made beside it: Permission denied"),
            0);
  EXPECT_EQ(read_file(dir / "locked/surf.qmz"), "old scene\r\n");
  EXPECT_EQ(entries(dir / "locked"), Names{"surf.qmz"});
  // A new file there is no refusal: it cannot be made, as with fopen.
  EXPECT_EQ(
      as_ordinary_user([&] {
        AtomicFile out;
        return out.open(dir / "locked/new.qmz") == nullptr && errno == EACCES && !out.refused() ? 0
                                                                                                : 1;
      }),
      0);
  if (::geteuid() != 0) return;  // the rest needs a file of another owner
  // A file of another owner in a directory anyone may write: replacing it
  // would make it ours.
  ASSERT_EQ(::mkdir((dir / "shared").c_str(), 0777), 0);
  ASSERT_EQ(::chmod((dir / "shared").c_str(), 0777), 0);
  make_file(dir / "shared/surf.qmz", "old scene\r\n", 0666);
  EXPECT_EQ(expect_refusal_as_user(dir / "shared/surf.qmz",
                                   "its owner cannot be kept: Operation not permitted"),
            0);
  EXPECT_EQ(read_file(dir / "shared/surf.qmz"), "old scene\r\n");
  EXPECT_EQ(entries(dir / "shared"), Names{"surf.qmz"});
}

TEST(AtomicFile, OwnerAndGroupAreKeptWhereAllowedElseTheGroupGetsNoMoreThanOthers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of other owners";
  ScratchDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  // Root keeps any owner and group.
  make_file(dir / "theirs.qmz", "old\r\n", 0640);
  ASSERT_EQ(::chown((dir / "theirs.qmz").c_str(), 65534, 65534), 0);
  ASSERT_TRUE(write_whole(dir / "theirs.qmz", "new\r\n"));
  struct stat st;
  ASSERT_EQ(::stat((dir / "theirs.qmz").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // The user nobody, owner of a file of group root, cannot give the new
  // version that group: its group gets what others get.
  make_file(dir / "mine.qmz", "old\r\n", 0664);
  ASSERT_EQ(::chown((dir / "mine.qmz").c_str(), 65534, 0), 0);
  ASSERT_EQ(::chmod((dir / "mine.qmz").c_str(), 0664), 0);
  EXPECT_EQ(as_ordinary_user([&] { return write_whole(dir / "mine.qmz", "new\r\n") ? 0 : 1; }), 0);
  EXPECT_EQ(read_file(dir / "mine.qmz"), "new\r\n");
  ASSERT_EQ(::stat((dir / "mine.qmz").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A child that writes part of a file over `path` with `sig` handled as
// `disposition` and then receives the signal. Returns the wait status.
int signal_during_write(const std::string& path, int sig, void (*disposition)(int)) {
  const pid_t child = ::fork();
  if (child == 0) {
    const struct rlimit no_core = {0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::signal(sig, disposition);
    AtomicFile out;
    std::FILE* f = out.open(path);
    if (f == nullptr) ::_exit(2);
    std::fputs("partial", f);
    std::fflush(f);
    ::raise(sig);
    std::fputs(" and the rest\r\n", f);
    ::_exit(out.commit() ? 0 : 3);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  return status;
}

TEST(AtomicFile, EverySignalThatEndsTheProgramRemovesTheTemporaryFileFirst) {
  int count = 0;
  const int* signals = platform::fatal_signals(&count);
  ASSERT_GE(count, 22);
  for (int i = 0; i < count; ++i) {
    const int sig = signals[i];
    ScratchDir dir;
    make_file(dir / "old.qmz", "old\r\n", 0644);
    const int status = signal_during_write(dir / "old.qmz", sig, SIG_DFL);
    ASSERT_TRUE(WIFSIGNALED(status)) << sig << ": status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(read_file(dir / "old.qmz"), "old\r\n") << sig;
    EXPECT_EQ(entries(dir.path()), Names{"old.qmz"}) << sig;
  }
  // An ignored signal (SIGHUP under nohup, SIGXFSZ in weftgen) stays
  // ignored: the file is made.
  for (int sig : {SIGHUP, SIGXFSZ, SIGPIPE}) {
    ScratchDir dir;
    const int status = signal_during_write(dir / "new.qmz", sig, SIG_IGN);
    ASSERT_TRUE(WIFEXITED(status)) << sig << ": status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file(dir / "new.qmz"), "partial and the rest\r\n");
    EXPECT_EQ(entries(dir.path()), Names{"new.qmz"});
  }
}

TEST(AtomicFile, TheTemporaryFileNamesTheFileItWillBecome) {
  ScratchDir dir;
  AtomicFile out;
  ASSERT_NE(out.open(dir / "surf.qmz"), nullptr);
  const Names names = entries(dir.path());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].substr(0, 21), ".surf.qmz.unfinished-") << names[0];
  EXPECT_EQ(names[0].size(), 27u) << names[0];
  out.discard();
  EXPECT_TRUE(entries(dir.path()).empty());
}

TEST(AtomicFile, TheSignalActionsComeBackAfterTheWrite) {
  ScratchDir dir;
  struct sigaction before, after;
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &before), 0);
  for (bool commit : {true, false}) {
    AtomicFile out;
    ASSERT_NE(out.open(dir / "surf.qmz"), nullptr);
    struct sigaction during;
    ::sigaction(SIGTERM, nullptr, &during);
    EXPECT_NE(during.sa_handler, before.sa_handler);
    if (commit) {
      EXPECT_TRUE(out.commit());
    } else {
      out.discard();
    }
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << commit;
  }
}

}  // namespace
