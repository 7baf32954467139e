#include "viewer/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "viewer/startup_settings.h"

namespace {

using namespace std::string_literals;  // "...\0..."s keeps embedded zero bytes

const float kPiHalf = static_cast<float>(3.14159265358979323846 / 2.0);

// Every field, so that a case also shows what it leaves alone.
void expect_same_settings(const ViewerSettings& got, const ViewerSettings& want,
                          const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(got.mouse, want.mouse);
  EXPECT_EQ(got.method, want.method);
  EXPECT_STREQ(got.file, want.file);
  EXPECT_EQ(got.lim1, want.lim1);
  EXPECT_EQ(got.lim2, want.lim2);
  EXPECT_EQ(got.lim3, want.lim3);
  EXPECT_EQ(got.sensibility, want.sensibility);
  EXPECT_EQ(got.delay, want.delay);
  EXPECT_EQ(got.proj, want.proj);
  EXPECT_EQ(got.theta, want.theta);
  EXPECT_EQ(got.phi, want.phi);
  EXPECT_EQ(got.sigma, want.sigma);
  EXPECT_EQ(got.size, want.size);
  EXPECT_EQ(got.bottom, want.bottom);
}

std::string printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

// Each test runs in a fresh temporary directory that is also the current
// one, as it is for spinvue, which looks for ORVELKA.CFG there.
class SettingsFiles : public weft_test::ScratchDirTest {
 protected:
  static void write_file(const std::string& name, const std::string& bytes) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr) << name;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(std::fclose(f), 0);
  }
};

// File contents, byte for byte, and the settings they leave starting from
// the defaults.
TEST_F(SettingsFiles, ContentsAndTheSettingsTheyLeave) {
  struct Case {
    std::string bytes;
    void (*expect)(ViewerSettings&);
  };
  // clang-format off
  const Case cases[] = {
      // Comment cut, blanks removed, key case-blind.
      {"DELAY = 100 ; slower\r\n", [](ViewerSettings& s) { s.delay = 100; }},
      {"file = my scene.qmz\r\n", [](ViewerSettings& s) { std::strcpy(s.file, "myscene.qmz"); }},
      {"\tlim2\t=\t-4\t\r\n", [](ViewerSettings& s) { s.lim2 = -4; }},
      {"delay = 1 0 0\r\n", [](ViewerSettings& s) { s.delay = 100; }},
      // Only the compare length of a key counts.
      {"filename=x\r\n", [](ViewerSettings& s) { std::strcpy(s.file, "x"); }},
      {"sensib=7\r\n", [](ViewerSettings& s) { s.sensibility = 7; }},
      {"sensibility=8\r\n", [](ViewerSettings& s) { s.sensibility = 8; }},
      {"sensi=9\r\n", [](ViewerSettings&) {}},
      {"lim=5\r\n", [](ViewerSettings&) {}},
      {"limx=5\r\n", [](ViewerSettings&) {}},
      {"mousetrap=3\r\n", [](ViewerSettings& s) { s.mouse = 3; }},
      {"PHIlosophy=2\r\n", [](ViewerSettings& s) { s.phi = static_cast<float>(2 * 3.14159265358979323846 / 180.0); }},
      {"MeThOd=1\r\n", [](ViewerSettings& s) { s.method = 1; }},
      {"proj=0\r\nbottom=-2\r\nlim3=+7\r\n",
       [](ViewerSettings& s) { s.proj = 0; s.bottom = -2; s.lim3 = 7; }},
      // Values: integers to their low 16 bits, decimal only.
      {"lim1=5.7\r\n", [](ViewerSettings& s) { s.lim1 = 5; }},
      {"delay=x\r\n", [](ViewerSettings& s) { s.delay = 0; }},
      {"delay=\r\n", [](ViewerSettings& s) { s.delay = 0; }},
      {"delay=70000\r\n", [](ViewerSettings& s) { s.delay = 4464; }},
      {"delay=-70000\r\n", [](ViewerSettings& s) { s.delay = -4464; }},
      {"delay=65535\r\n", [](ViewerSettings& s) { s.delay = -1; }},
      {"delay=32768\r\n", [](ViewerSettings& s) { s.delay = -32768; }},
      {"delay=123456789012345678901234567890\r\n", [](ViewerSettings& s) { s.delay = 2770; }},
      {"delay=0x20\r\n", [](ViewerSettings& s) { s.delay = 0; }},
      {"theta=90\r\n", [](ViewerSettings& s) { s.theta = kPiHalf; }},
      {"theta=-1\r\n", [](ViewerSettings& s) { s.theta = -kOneDegree; }},
      {"sigma=4.5e1\r\n", [](ViewerSettings& s) { s.sigma = static_cast<float>(45 * 3.14159265358979323846 / 180.0); }},
      {"size=-.5E1xyz\r\n", [](ViewerSettings& s) { s.size = -5.0f; }},
      {"size=0x10\r\n", [](ViewerSettings& s) { s.size = 0.0f; }},
      {"size=inf\r\n", [](ViewerSettings& s) { s.size = 0.0f; }},
      {"phi=nan\r\n", [](ViewerSettings& s) { s.phi = 0.0f; }},
      {"size=1e\r\n", [](ViewerSettings& s) { s.size = 1.0f; }},
      // A number starts at the value's first character: white space that is
      // left in the value (a vertical tab, a form feed) is no number.
      {"delay=\v5\r\n", [](ViewerSettings& s) { s.delay = 0; }},
      {"lim1=\f-3\r\n", [](ViewerSettings& s) { s.lim1 = 0; }},
      {"size=\v2\r\n", [](ViewerSettings& s) { s.size = 0.0f; }},
      {"theta=\f90\r\n", [](ViewerSettings& s) { s.theta = 0.0f; }},
      {"delay=5\v7\r\n", [](ViewerSettings& s) { s.delay = 5; }},
      // Text values keep further '=' and are not extended here.
      {"file=a=b\r\n", [](ViewerSettings& s) { std::strcpy(s.file, "a=b"); }},
      {"file=\r\n", [](ViewerSettings& s) { s.file[0] = '\0'; }},
      // Lines that change nothing.
      {"=5\r\n", [](ViewerSettings&) {}},
      {"delay 5\r\n", [](ViewerSettings&) {}},
      {"; delay=5\r\n", [](ViewerSettings&) {}},
      {"  ;delay=5\r\n", [](ViewerSettings&) {}},
      {"delay=5;;=7\r\n", [](ViewerSettings& s) { s.delay = 5; }},
      {"\r\n\r\n", [](ViewerSettings&) {}},
      {"", [](ViewerSettings&) {}},
      // Line ends: CR, LF and CR LF each end a line, so a Linux file reads
      // as the DOS one; a last line without a line end keeps every character.
      {"delay=10\nlim1=3\n", [](ViewerSettings& s) { s.delay = 10; s.lim1 = 3; }},
      {"delay=10\r\nlim1=3\r\n", [](ViewerSettings& s) { s.delay = 10; s.lim1 = 3; }},
      {"delay=10\rlim1=3\r", [](ViewerSettings& s) { s.delay = 10; s.lim1 = 3; }},
      {"file=a.qmz\nlim2=-4\n", [](ViewerSettings& s) { std::strcpy(s.file, "a.qmz"); s.lim2 = -4; }},
      {"file=a.qmz\n\rlim2=-4", [](ViewerSettings& s) { std::strcpy(s.file, "a.qmz"); s.lim2 = -4; }},
      {"delay=100", [](ViewerSettings& s) { s.delay = 100; }},
      {"file=a.qmz", [](ViewerSettings& s) { std::strcpy(s.file, "a.qmz"); }},
      {"delay=100\r", [](ViewerSettings& s) { s.delay = 100; }},
      {"delay=100\n", [](ViewerSettings& s) { s.delay = 100; }},
      {"lim1=3\rdelay=100", [](ViewerSettings& s) { s.lim1 = 3; s.delay = 100; }},
      {"lim1=3\r\ndelay=100\r\n", [](ViewerSettings& s) { s.lim1 = 3; s.delay = 100; }},
      // The DOS end-of-file mark, byte 26, goes when it ends the input.
      {"delay=100\x1a", [](ViewerSettings& s) { s.delay = 100; }},
      {"file=a.qmz\x1a", [](ViewerSettings& s) { std::strcpy(s.file, "a.qmz"); }},
      {"file=a\x1a.qmz\r\n", [](ViewerSettings& s) { std::strcpy(s.file, "a\x1a.qmz"); }},
      {"delay=100\r\n\x1a", [](ViewerSettings& s) { s.delay = 100; }},
      {"delay=100\r\x1a", [](ViewerSettings& s) { s.delay = 100; }},
      {"delay=100\n\x1a", [](ViewerSettings& s) { s.delay = 100; }},
      // A UTF-8 byte-order mark is skipped at the start, and only there.
      {"\xEF\xBB\xBF" "delay=100\r\n", [](ViewerSettings& s) { s.delay = 100; }},
      {"\xEF\xBB\xBF" "delay=100\nlim1=3\n", [](ViewerSettings& s) { s.delay = 100; s.lim1 = 3; }},
      {"\xEF\xBB\xBF" "delay=100", [](ViewerSettings& s) { s.delay = 100; }},
      {"\xEF\xBB\xBF", [](ViewerSettings&) {}},
      {"delay=1\n\xEF\xBB\xBF" "delay=2\n", [](ViewerSettings& s) { s.delay = 1; }},
      {"\xEF\xBB" "delay=100\n", [](ViewerSettings&) {}},
      // Byte 255 ends the input; the line in hand is the last line.
      {"lim1=3\r\n\xff" "delay=7\r\n", [](ViewerSettings& s) { s.lim1 = 3; }},
      {"lim1=34\xff" "delay=7\r\n", [](ViewerSettings& s) { s.lim1 = 34; }},
      // Zero bytes are dropped wherever they stand.
      {"del\0ay=1\0" "00\r\n"s, [](ViewerSettings& s) { s.delay = 100; }},
      // The last value read for a key wins.
      {"delay=1\r\ndelay=2\r\n", [](ViewerSettings& s) { s.delay = 2; }},
      // Every key at once.
      {"mouse=1\r\nmethod=2\r\nfile=f.qmz\r\nlim1=3\r\nlim2=4\r\nlim3=5\r\nsensibility=6\r\n"
       "delay=7\r\nproj=8\r\ntheta=90\r\nphi=90\r\nsigma=90\r\nsize=9.5\r\nbottom=10\r\n",
       [](ViewerSettings& s) {
         s.mouse = 1; s.method = 2; std::strcpy(s.file, "f.qmz");
         s.lim1 = 3; s.lim2 = 4; s.lim3 = 5; s.sensibility = 6; s.delay = 7; s.proj = 8;
         s.theta = s.phi = s.sigma = kPiHalf; s.size = 9.5f; s.bottom = 10;
       }},
  };
  // clang-format on
  for (const Case& c : cases) {
    write_file("CASE.CFG", c.bytes);
    ViewerSettings got;
    EXPECT_EQ(read_config_file(got, "CASE.CFG"), 1);
    ViewerSettings want;
    c.expect(want);
    expect_same_settings(got, want, "file bytes \"" + printable(c.bytes) + "\"");
  }
}

// A line is read into 1000 bytes: bytes past the 999th are dropped and the
// rest applied. Once the comment and blanks are gone a line that still holds
// more than 199 characters changes nothing.
TEST_F(SettingsFiles, OverLongLines) {
  struct Case {
    std::string bytes;
    void (*expect)(ViewerSettings&);
  };
  const std::string a194(194, 'a');
  // clang-format off
  const Case cases[] = {
      // "3" is the 999th byte of the line: kept.
      {"delay=12" + std::string(990, ' ') + "3\r\n", [](ViewerSettings& s) { s.delay = 123; }},
      // "3" is the 1000th byte: dropped; the next line is read as usual.
      {"delay=12" + std::string(991, ' ') + "3\r\nlim1=4\r\n",
       [](ViewerSettings& s) { s.delay = 12; s.lim1 = 4; }},
      {"delay=12" + std::string(5000, ' ') + "3\r\n", [](ViewerSettings& s) { s.delay = 12; }},
      // A line that runs past 1 MiB (a FIFO fed from /dev/zero never ends)
      // ends the reading there, as the end of the file would.
      {"delay=12" + std::string(1 << 20, '\0') + "3\r\nlim1=4\r\n",
       [](ViewerSettings& s) { s.delay = 12; }},
      {"delay=12" + std::string((1 << 20) - 9, '\0') + "\r\nlim1=4\r\n",
       [](ViewerSettings& s) { s.delay = 12; s.lim1 = 4; }},
      // Long as read, short once the comment is cut.
      {"delay=5 ;" + std::string(3000, 'c') + "\r\n", [](ViewerSettings& s) { s.delay = 5; }},
      // 199 characters: applied. 200: nothing changes.
      {"file=" + a194 + "\r\n",
       [](ViewerSettings& s) { std::memset(s.file, 'a', 194); s.file[194] = '\0'; }},
      {"file=" + a194 + "b\r\n", [](ViewerSettings&) {}},
      {"delay=" + std::string(200, '0') + "7\r\n", [](ViewerSettings&) {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    write_file("LONG.CFG", c.bytes);
    ViewerSettings got;
    EXPECT_EQ(read_config_file(got, "LONG.CFG"), 1);
    ViewerSettings want;
    c.expect(want);
    expect_same_settings(got, want, "line of " + std::to_string(c.bytes.size()) + " bytes");
  }
}

TEST_F(SettingsFiles, FileNamesExtensionAndCase) {
  write_file("my.cfg", "delay=1\r\n");
  write_file("other.txt", "delay=2\r\n");
  write_file("dotted.", "delay=3\r\n");

  ViewerSettings s;
  EXPECT_EQ(read_config_file(s, "MY"), 1);  // MY.CFG, found case-blind
  EXPECT_EQ(s.delay, 1);
  EXPECT_EQ(read_config_file(s, "Other.TXT"), 1);  // holds a '.': used unchanged
  EXPECT_EQ(s.delay, 2);
  EXPECT_EQ(read_config_file(s, "DOTTED."), 1);
  EXPECT_EQ(s.delay, 3);
  EXPECT_EQ(read_config_file(s, (dir_ + "/My").c_str()), 1);
  EXPECT_EQ(s.delay, 1);

  // Missing files leave every setting as it was.
  ViewerSettings before = s;
  EXPECT_EQ(read_config_file(s, "other"), 0);  // other.CFG does not exist
  EXPECT_EQ(read_config_file(s, "missing.cfg"), 0);
  EXPECT_EQ(read_config_file(s, ""), 0);
  expect_same_settings(s, before, "missing files");
}

TEST_F(SettingsFiles, NamesThatDoNotFitTheirFieldAreNotRead) {
  // 195 letters + ".CFG" = 199 characters: fits.
  const std::string n195(195, 'n');
  write_file(n195 + ".CFG", "delay=1\r\n");
  ViewerSettings s;
  EXPECT_EQ(read_config_file(s, n195.c_str()), 1);
  EXPECT_EQ(s.delay, 1);

  // 196 letters + ".CFG" = 200: does not fit, so not read even though the
  // file exists; nor is it opened under a shortened name.
  const std::string n196(196, 'n');
  write_file(n196 + ".CFG", "delay=2\r\n");
  write_file(n196, "delay=3\r\n");
  EXPECT_EQ(read_config_file(s, n196.c_str()), 0);
  EXPECT_EQ(s.delay, 1);

  // A name with a dot: 199 characters fit, 200 do not.
  const std::string d199 = std::string(195, 'd') + ".cfg";
  const std::string d200 = std::string(196, 'd') + ".cfg";
  write_file(d199, "delay=4\r\n");
  write_file(d200, "delay=5\r\n");
  EXPECT_EQ(read_config_file(s, d199.c_str()), 1);
  EXPECT_EQ(s.delay, 4);
  EXPECT_EQ(read_config_file(s, d200.c_str()), 0);
  EXPECT_EQ(s.delay, 4);
}

TEST(ApplyConfigLine, EditsTheLineInPlace) {
  struct Case {
    const char* in;
    const char* after;
  } cases[] = {
      {"DELAY = 100 ; slower", "DELAY=100"},
      {"\tfile = my scene.qmz", "file=myscene.qmz"},
      {"; all comment", "; all comment"},
      {"no equals sign", "noequalssign"},
  };
  for (const Case& c : cases) {
    char line[1000];
    std::snprintf(line, sizeof line, "%s", c.in);
    ViewerSettings s;
    apply_config_line(s, line);
    EXPECT_STREQ(line, c.after) << c.in;
  }
}

TEST(StrPrefixCmpNocase, CasesOfTheRule) {
  struct Case {
    const char* a;
    const char* b;
    int16_t n;
    int16_t result;
    // clang-format off
  } cases[] = {
      {"delay", "DELAY", 5, -1},
      {"DeLaY", "delay", 5, -1},
      {"filename", "file", 4, -1},   // stops at n
      {"sensib", "sensibility", 6, -1},
      {"sensi", "sensibility", 6, 5},  // a ends before n
      {"lim", "lim1", 4, 3},
      {"lim2", "lim1", 4, 3},
      {"ab", "ab", 9, -1},            // both end before n
      {"abc", "ab", 9, 2},
      {"", "", 3, -1},
      {"", "x", 3, 0},
      {"x", "y", 0, -1},              // n = 0 always matches
      {"[", "{", 1, 0},               // only letters fold
      {"@", "`", 1, 0},
      {"\xe9", "\xc9", 1, 0},
      {"=5", "mouse", 5, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(str_prefix_cmp_nocase(c.a, c.b, c.n), c.result)
        << "\"" << c.a << "\" \"" << c.b << "\" " << c.n;
  }
}

// Start-up: ORVELKA.CFG, then the second argument's file, then the first
// argument as the data file name.
TEST_F(SettingsFiles, StartUpOrder) {
  write_file("orvelka.cfg", "delay=10\r\nlim1=3\r\nfile=first.qmz\r\nsize=80\r\n");
  write_file("MY.CFG", "delay=20\r\nsize=90\r\n");
  write_file("named.cfg", "file=second.qmz\r\n");

  struct Case {
    std::vector<const char*> argv;
    void (*expect)(ViewerSettings&);
  };
  // clang-format off
  const Case cases[] = {
      {{"spinvue"},
       [](ViewerSettings& s) { s.delay = 10; s.lim1 = 3; std::strcpy(s.file, "first.qmz"); s.size = 80; }},
      {{"spinvue", "CUBE"},
       [](ViewerSettings& s) { s.delay = 10; s.lim1 = 3; std::strcpy(s.file, "CUBE"); s.size = 80; }},
      // The second file overrides only what it sets.
      {{"spinvue", "CUBE", "MY"},
       [](ViewerSettings& s) { s.delay = 20; s.lim1 = 3; std::strcpy(s.file, "CUBE"); s.size = 90; }},
      // The first argument wins over a file setting of the second file too.
      {{"spinvue", "..\\CUBE", "named"},
       [](ViewerSettings& s) { s.delay = 10; s.lim1 = 3; std::strcpy(s.file, "..\\CUBE"); s.size = 80; }},
      // A second file that cannot be opened changes nothing; extra arguments
      // are ignored.
      {{"spinvue", "CUBE", "absent", "named"},
       [](ViewerSettings& s) { s.delay = 10; s.lim1 = 3; std::strcpy(s.file, "CUBE"); s.size = 80; }},
  };
  // clang-format on
  for (const Case& c : cases) {
    ViewerSettings got;
    read_startup_settings(got, static_cast<int>(c.argv.size()), c.argv.data());
    ViewerSettings want;
    c.expect(want);
    std::string what;
    for (const char* a : c.argv) what += std::string(a) + " ";
    expect_same_settings(got, want, what);
  }
}

TEST_F(SettingsFiles, StartUpWithoutOrvelkaKeepsDefaults) {
  ViewerSettings got;
  const char* argv[] = {"spinvue"};
  read_startup_settings(got, 1, argv);
  expect_same_settings(got, ViewerSettings{}, "no settings files");

  write_file("MY.CFG", "lim2=0\r\n");
  const char* argv2[] = {"spinvue", "x", "my"};
  read_startup_settings(got, 3, argv2);
  ViewerSettings want;
  want.lim2 = 0;
  std::strcpy(want.file, "x");
  expect_same_settings(got, want, "only the second file");
}

// The example file shipped with the scenes sets every key to its default, so
// it changes nothing until edited; all its lines end in CR LF.
TEST(ShippedExample, SetsEveryKeyToItsDefault) {
  const std::string path = std::string(WEFT_SOURCE_DIR) + "/scenes/ORVELKA.CFG";
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr) << path;
  std::string bytes;
  for (int c; (c = std::fgetc(f)) != EOF;) bytes += static_cast<char>(c);
  std::fclose(f);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "LF alone at byte " << i;
    }
  }

  // Start from values that differ from every default: each must come back.
  ViewerSettings s;
  s.mouse = 7;
  s.method = 7;
  std::strcpy(s.file, "other");
  s.lim1 = s.lim2 = s.lim3 = 7;
  s.sensibility = 7;
  s.delay = 7;
  s.proj = 7;
  s.theta = s.phi = s.sigma = 7.0f;
  s.size = 7.0f;
  s.bottom = 7;
  EXPECT_EQ(read_config_file(s, path.c_str()), 1);
  expect_same_settings(s, ViewerSettings{}, path);
}

TEST(StartUpDataName, NamesLongerThanTheFieldAreRefused) {
  const std::string fits(199, 'f');
  const std::string too_long(200, 'f');
  ViewerSettings s;
  const char* argv1[] = {"spinvue", fits.c_str()};
  EXPECT_TRUE(read_startup_settings(s, 2, argv1));
  EXPECT_EQ(std::string(s.file), fits);

  // Not cut down to another name: refused, and `file` keeps its value.
  const char* argv2[] = {"spinvue", too_long.c_str()};
  EXPECT_FALSE(read_startup_settings(s, 2, argv2));
  EXPECT_EQ(std::string(s.file), fits);
}

}  // namespace
