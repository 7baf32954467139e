#include "generator/output_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "generator/generator_test_support.h"

namespace {

using weft_test::entries;
using weft_test::read_file;
using weft_test::ScratchDir;

using Names = std::vector<std::string>;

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

// Writes `bytes` through a fresh OutputFile on `path` and commits.
bool write_whole(const std::string& path, const std::string& bytes, bool* replacing = nullptr) {
  OutputFile out;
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

TEST(OutputFile, NewFileGetsTheUmaskPermissionsAndNothingElseIsLeft) {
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

TEST(OutputFile, ExistingFileKeepsItsModeAndGetsTheNewBytes) {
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

TEST(OutputFile, TheOldFileStaysWholeUntilTheCommit) {
  ScratchDir dir;
  make_file(dir / "surf.qmz", "old\r\n", 0644);
  OutputFile out;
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
    OutputFile out;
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

TEST(OutputFile, AFailedWriteKeepsTheOlderFileAndLeavesNothing) {
  ScratchDir dir;
  make_file(dir / "old.qmz", "old scene\r\n", 0640);
  EXPECT_EQ(write_beyond_a_size_limit(dir / "old.qmz"), 0);
  EXPECT_EQ(read_file(dir / "old.qmz"), "old scene\r\n");
  EXPECT_EQ(mode_of(dir / "old.qmz"), 0640u);
  EXPECT_EQ(write_beyond_a_size_limit(dir / "new.qmz"), 0);
  EXPECT_EQ(entries(dir.path()), Names{"old.qmz"});
}

TEST(OutputFile, ALinkIsWrittenThroughAndStaysALink) {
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

TEST(OutputFile, FilesThatCannotBeReplacedAreWrittenDirectly) {
  ScratchDir dir;
  // A file with a second hard link: both names must show the new scene.
  make_file(dir / "one.qmz", "old\r\n", 0644);
  ASSERT_EQ(::link((dir / "one.qmz").c_str(), (dir / "two.qmz").c_str()), 0);
  bool replacing = true;
  ASSERT_TRUE(write_whole(dir / "one.qmz", "new\r\n", &replacing));
  EXPECT_FALSE(replacing);
  EXPECT_EQ(read_file(dir / "two.qmz"), "new\r\n");
  // A device behind a link: written, and neither removed after a failure.
  if (::access("/dev/full", W_OK) == 0) {
    ASSERT_EQ(::symlink("/dev/full", (dir / "full.qmz").c_str()), 0);
    OutputFile out;
    std::FILE* f = out.open(dir / "full.qmz");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(out.replacing());
    std::fputs("new\r\n", f);
    EXPECT_FALSE(out.commit());
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_FALSE(out.discard());
    EXPECT_TRUE(is_link(dir / "full.qmz"));
  }
  // A directory: refused as before.
  ASSERT_EQ(::mkdir((dir / "folder.qmz").c_str(), 0755), 0);
  OutputFile out;
  EXPECT_EQ(out.open(dir / "folder.qmz"), nullptr);
  EXPECT_EQ(errno, EISDIR);
  // No temporary file was made for any of them.
  for (const std::string& name : entries(dir.path())) EXPECT_NE(name[0], '.') << name;
}

// A child that writes part of a file over `path` with `sig` handled as
// `disposition` and then receives the signal. Returns the wait status.
int signal_during_write(const std::string& path, int sig, void (*disposition)(int)) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(sig, disposition);
    OutputFile out;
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

TEST(OutputFile, ASignalDuringTheWriteRemovesTheTemporaryFileAndEndsTheProgram) {
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  for (int sig : signals) {
    ScratchDir dir;
    make_file(dir / "old.qmz", "old\r\n", 0644);
    const int status = signal_during_write(dir / "old.qmz", sig, SIG_DFL);
    ASSERT_TRUE(WIFSIGNALED(status)) << sig << ": status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(read_file(dir / "old.qmz"), "old\r\n") << sig;
    EXPECT_EQ(entries(dir.path()), Names{"old.qmz"}) << sig;
  }
  // An ignored signal (SIGHUP under nohup) stays ignored: the file is made.
  ScratchDir dir;
  const int status = signal_during_write(dir / "new.qmz", SIGHUP, SIG_IGN);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(dir / "new.qmz"), "partial and the rest\r\n");
  EXPECT_EQ(entries(dir.path()), Names{"new.qmz"});
}

TEST(OutputFile, TheSignalActionsComeBackAfterTheWrite) {
  ScratchDir dir;
  struct sigaction before, after;
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &before), 0);
  for (bool commit : {true, false}) {
    OutputFile out;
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
