// Writing by temporary file and rename (write_file_safely(), as spinvue's
// export writes), with each image writer: on success the target is replaced whole (its
// permission bits kept, a link left a link); on any failure nothing is left
// behind and an old file keeps every byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/pc_text.h"
#include "image/gif.h"
#include "image/png.h"
#include "image/svg.h"
#include "image/test_files.h"
#include "os/atomic_file.h"

namespace platform {
namespace {

using testing_files::read_file;
using testing_files::TempFolder;
using testing_files::write_file;

const std::vector<uint8_t> kPixels = {1, 2, 3, 4, 5, 6};  // 3 x 2

struct Writer {
  const char* name;
  std::function<bool(std::FILE*)> encode;        // a small picture
  std::function<bool(std::FILE*)> encode_fails;  // fails once it has begun
  bool write(const std::string& path) const { return bool(write_file_safely(path, encode)); }
  bool write_fails(const std::string& path) const {
    return bool(write_file_safely(path, encode_fails));
  }
};

const std::vector<Writer>& writers() {
  static const std::vector<Writer> list = {
      {"png",
       [](std::FILE* file) {
         return write_png(file, IndexedImage{kPixels.data(), 3, 2, 3}, kPalette);
       },
       [](std::FILE* file) {  // a stride shorter than the width
         return write_png(file, IndexedImage{kPixels.data(), 3, 2, 2}, kPalette);
       }},
      {"gif",
       [](std::FILE* file) {
         GifWriter gif;
         return gif.begin(file, 3, 2, kPalette, 100) &&
                gif.add_frame(IndexedImage{kPixels.data(), 3, 2, 3}) && gif.finish();
       },
       [](std::FILE* file) {  // a frame of the wrong size
         GifWriter gif;
         const bool begun = gif.begin(file, 3, 2, kPalette, 100);
         gif.add_frame(IndexedImage{kPixels.data(), 3, 2, 3});
         gif.add_frame(IndexedImage{kPixels.data(), 2, 2, 3});
         return begun && gif.finish();
       }},
      {"svg",
       [](std::FILE* file) {
         return write_svg(file, 3, 2, {{0, 0, 2, 1, 4}}, kPalette);
       },
       [](std::FILE* file) {  // a size below 1, after a first write
         std::fputs("<svg", file);
         return write_svg(file, 0, 2, {{0, 0, 2, 1, 4}}, kPalette);
       }},
  };
  return list;
}

TEST(ImageOutput, AFailedWriteLeavesTheOldFileByteForByte) {
  const std::string old = "old contents\n\x01\x02";
  for (const Writer& w : writers()) {
    SCOPED_TRACE(w.name);
    TempFolder folder;
    const std::string path = folder.file("picture");
    write_file(path, old);
    EXPECT_FALSE(w.write_fails(path));
    EXPECT_EQ(read_file(path), old);
    EXPECT_EQ(folder.names(), std::set<std::string>{"picture"});  // no temporary left
    ASSERT_TRUE(w.write(path));
    EXPECT_NE(read_file(path), old);
    EXPECT_EQ(folder.names(), std::set<std::string>{"picture"});
  }
}

TEST(ImageOutput, NamesThatCannotBeWrittenLeaveNothing) {
  for (const Writer& w : writers()) {
    SCOPED_TRACE(w.name);
    TempFolder folder;
    write_file(folder.file("plain"), "x");
    ASSERT_EQ(::mkdir(folder.file("folder").c_str(), 0755), 0);
    const std::vector<std::string> names = {
        folder.file("missing/picture"),  // no such folder
        folder.file("plain/picture"),    // a file where a folder should be
        folder.file("folder"),           // a folder under the name itself
        folder.file("folder/"),
        "/proc/weft-image-test",  // a folder no one may create files in
        "",
    };
    for (const std::string& name : names) EXPECT_FALSE(w.write(name)) << "'" << name << "'";
    EXPECT_EQ(folder.names(), (std::set<std::string>{"folder", "plain"}));
    EXPECT_EQ(read_file(folder.file("plain")), "x");
    EXPECT_EQ(::rmdir(folder.file("folder").c_str()), 0) << "the folder was written into";
  }
}

// Permission bits do not stop the superuser, so as root the writer runs in
// a child process that has become an ordinary user first.
TEST(ImageOutput, AReadOnlyFolderLeavesNothing) {
  for (const Writer& w : writers()) {
    SCOPED_TRACE(w.name);
    TempFolder folder;
    write_file(folder.file("picture"), "old");
    ASSERT_EQ(::chmod(folder.file("picture").c_str(), 0644), 0);
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const uid_t nobody = 65534;
      if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(3);
      ::_exit(w.write(folder.file("picture")) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(folder.path().c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written anyway, 3: could not drop root";
    EXPECT_EQ(folder.names(), std::set<std::string>{"picture"});
    EXPECT_EQ(read_file(folder.file("picture")), "old");
  }
}

TEST(ImageOutput, AReplacedFileKeepsItsPermissionsAndALinkStaysALink) {
  for (const Writer& w : writers()) {
    SCOPED_TRACE(w.name);
    TempFolder folder;
    const std::string real = folder.file("real");
    write_file(real, "old");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(::symlink("real", folder.file("link").c_str()), 0);
    ASSERT_TRUE(w.write(folder.file("link")));
    struct stat st;
    ASSERT_EQ(::lstat(folder.file("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(read_file(real), "old");
    EXPECT_EQ(folder.names(), (std::set<std::string>{"link", "real"}));
  }
}

}  // namespace
}  // namespace platform
