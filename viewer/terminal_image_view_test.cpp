// spinvue's viewer (run_viewer, as its main calls it) in a pseudo-terminal with --terminal=sixel
// and
// --terminal=kitty: what it writes is taken apart. The last sixel image
// before a freezing key is decoded (sixel2png) and must be, pixel for pixel,
// one of the frames the same view draws in memory with the same seed; the
// kitty stream must keep the protocol's syntax and chunking and carry one
// of those frames as RGB. The run ends on ESC with status 0, the images
// removed and the terminal given back.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/pc_text.h"
#include "image/kitty.h"
#include "image/kitty_test_parser.h"
#include "image/test_files.h"
#include "screen/framebuffer.h"
#include "screen/memory_driver.h"
#include "tests/support/required_tool.h"
#include "tests/support/torus_scene.h"
#include "viewer/spinvue_run.h"
#include "viewer/viewer_test_support.h"

#if WEFT_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

using platform::testing_files::decode_png;
using platform::testing_files::DecodedPng;

// A pseudo-terminal's size in cells and pixels.
struct TermSize {
  int cols, rows, px_width, px_height;
};
// 80 x 31 cells of 8 x 16 pixels: a sixel picture of exactly 640 x 480
// above the last row; kitty's takes all 640 x 496.
constexpr TermSize kClassicTerm = {80, 31, 640, 496};

// spinvue run in a pseudo-terminal of `size`.
class RealView {
 public:
  explicit RealView(const std::vector<std::string>& args, TermSize size = kClassicTerm) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const std::string slave_name = ptsname(master_);
    std::fflush(nullptr);  // nothing of this process's output goes to the child's terminal
    pid_ = fork();
    if (pid_ != 0) return;
    setsid();
    const int fd = open(slave_name.c_str(), O_RDWR);
    if (fd < 0) _exit(90);
    struct winsize ws = {};
    ws.ws_col = static_cast<unsigned short>(size.cols);
    ws.ws_row = static_cast<unsigned short>(size.rows);
    ws.ws_xpixel = static_cast<unsigned short>(size.px_width);
    ws.ws_ypixel = static_cast<unsigned short>(size.px_height);
    ioctl(fd, TIOCSWINSZ, &ws);
    dup2(fd, 0);
    dup2(fd, 1);
    setenv("TERM", "xterm", 1);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "TMUX", "STY"}) unsetenv(name);
    // The viewer as spinvue's main runs it, in this forked child: what it
    // writes goes to the pseudo-terminal.
    std::vector<const char*> argv = {"spinvue"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
    const int status = run_viewer(static_cast<int>(argv.size() - 1), argv.data());
    std::fflush(nullptr);
    _exit(status);
  }
  ~RealView() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return master_ >= 0 && pid_ > 0; }

  // Reads until `done(output)` holds, or until `quiet_ms` pass without a
  // byte, or 10 s in all, or the end. True when `done` held.
  template <class Done>
  bool read_until(Done done, int quiet_ms = 10000) {
    for (int waited = 0; waited < 10000;) {
      if (done(out_)) return true;
      struct pollfd p = {master_, POLLIN, 0};
      const int r = poll(&p, 1, quiet_ms);
      if (r == 0) return done(out_);
      if (r < 0) continue;
      char buf[65536];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return done(out_);  // the program ended
      out_.append(buf, static_cast<size_t>(n));
      waited += 1;
    }
    return done(out_);
  }
  void type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Freezes the picture with a key, keeps what was shown until then in
  // `shown`, ends the run with ESC and waits for it: its exit status.
  int freeze_then_end(std::string& shown) {
    type("f");
    read_until([](const std::string&) { return false; }, 500);
    shown = out_;
    type("\x1b");
    read_until([](const std::string&) { return false; }, 2000);
    return wait();
  }
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  const std::string& out() const { return out_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string out_;
};

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The frames the view draws with `args`, in memory: every picture shown at
// a pause or a key wait, for the first `frames` frames, on a driver that
// shows `width` x `height` pixel for pixel.
std::vector<platform::Framebuffer> frames_in_memory(std::vector<const char*> args, int frames,
                                                    int width = 640, int height = 480) {
  platform::MemoryDriver memory;
  memory.picture_width = width;
  memory.picture_height = height;
  memory.queue_key('f', frames);
  args.insert(args.begin(), "spinvue");
  EXPECT_EQ(run_viewer(static_cast<int>(args.size()), args.data(), 0, &memory), 0);
  std::vector<platform::Framebuffer> all = memory.paused_pictures;
  all.insert(all.end(), memory.key_waits.begin(), memory.key_waits.end());
  return all;
}

// The palette index of an RGB colour as a sixel decoder gives it back
// (percent steps: within 3 of each channel); -1 when none.
int index_of(const uint8_t* rgb) {
  for (int c = 0; c < 16; ++c) {
    const uint32_t want = platform::kPalette[static_cast<size_t>(c)];
    bool near = true;
    for (int k = 0; k < 3; ++k) {
      const int channel = static_cast<int>((want >> (16 - 8 * k)) & 0xFF);
      near = near && std::abs(channel - rgb[k]) <= 3;
    }
    if (near) return c;
  }
  return -1;
}

class TerminalImageView : public TempDirTest {};

TEST_F(TerminalImageView, SixelPicturesAreTheFramesAndLeaveNoTrace) {
  const std::string decoder = SIXEL2PNG_PATH;
  if (decoder.empty() || access(decoder.c_str(), X_OK) != 0) WEFT_MISSING_TOOL("sixel2png");
  ASSERT_TRUE(weft_test::write_torus_scene("torus.qmz", 24, 24));
  RealView view({"--terminal=sixel", "--seed", "7", "torus.qmz"});
  ASSERT_TRUE(view.ok());
  // A few frames, then a key freezes the figure; the last image is whole.
  ASSERT_TRUE(view.read_until([](const std::string& o) { return count(o, "\x1b\\") >= 4; }));
  std::string shown;
  const int status = view.freeze_then_end(shown);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  // Taken, a frame begun (synchronized output), cleared, the first image at
  // the top left at 640 x 480.
  const std::string start =
      "\x1b[?1049h\x1b[?25l\x1b[?2026h\x1b[0;40m\x1b[2J\x1b[1;1H\x1bP9;1q\"1;1;640;480";
  EXPECT_EQ(shown.substr(0, start.size()), start);
  // Given back: screen cleared, synchronized output off, colours, cursor,
  // main screen.
  const std::string end = "\x1b[0m\x1b[H\x1b[2J\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l";
  const std::string& all = view.out();
  ASSERT_GE(all.size(), end.size());
  EXPECT_EQ(all.substr(all.size() - end.size()), end);

  const size_t image_at = shown.rfind("\x1bP");
  ASSERT_NE(image_at, std::string::npos);
  const size_t image_end = shown.find("\x1b\\", image_at);
  ASSERT_NE(image_end, std::string::npos) << "the last image is cut short";
  write_file("last.six", shown.substr(image_at, image_end + 2 - image_at));
  const std::string command = decoder + " -i last.six -o last.png 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  DecodedPng png;
  ASSERT_TRUE(decode_png("last.png", true, png));
  ASSERT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 480);
  std::vector<uint8_t> decoded(640 * 480);
  for (size_t i = 0; i < decoded.size(); ++i) {
    const int c = index_of(&png.pixels[3 * i]);
    ASSERT_GE(c, 0) << "a colour outside the palette at pixel " << i;
    decoded[i] = static_cast<uint8_t>(c);
  }
  int lit = 0;
  for (uint8_t c : decoded) lit += c != 0;
  EXPECT_GT(lit, 1000) << "no figure";

  // The frames shown before the key, and a few more: one of them it is.
  const size_t images = count(shown, "\x1bP");
  const std::vector<platform::Framebuffer> frames =
      frames_in_memory({"--seed", "7", "torus.qmz"}, static_cast<int>(images) + 10);
  bool found = false;
  for (const platform::Framebuffer& fb : frames) {
    if (std::equal(decoded.begin(), decoded.end(), fb.data())) found = true;
  }
  EXPECT_TRUE(found) << "the decoded picture is none of the first " << frames.size() << " frames";
}

TEST_F(TerminalImageView, KittyStreamKeepsTheProtocolAndCarriesTheFrames) {
  ASSERT_TRUE(weft_test::write_torus_scene("torus.qmz", 24, 24));
  RealView view({"--terminal=kitty", "--seed", "7", "torus.qmz"});
  ASSERT_TRUE(view.ok());
  ASSERT_TRUE(view.read_until([](const std::string& o) { return count(o, "a=T") >= 4; }));
  std::string shown;
  const int status = view.freeze_then_end(shown);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  // Every APC in the output, in order; what lies between them is the
  // guard's and the painter's own escapes.
  const std::string& all = view.out();
  std::string apcs;
  for (size_t at = all.find("\x1b_G"); at != std::string::npos; at = all.find("\x1b_G", at)) {
    const size_t end = all.find("\x1b\\", at);
    ASSERT_NE(end, std::string::npos) << "a command cut short";
    apcs += all.substr(at, end + 2 - at);
    at = end + 2;
  }
  const std::vector<platform::kitty_test::Command> commands = platform::kitty_test::parse(apcs);
  ASSERT_FALSE(commands.empty());
  // The last two: both images deleted when the terminal is given back.
  ASSERT_GE(commands.size(), 2u);
  const std::string leave = platform::kitty_delete_command(7301) +
                            platform::kitty_delete_command(7302) +
                            "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l";
  EXPECT_EQ(all.substr(all.size() - leave.size()), leave);

  // Group the transmissions (a=T up to the chunk with m=0, or alone) and
  // check each; the pictures must be frames of the view.
  // Kitty takes every row: the frames are drawn at 640 x 496.
  const std::vector<platform::Framebuffer> frames = frames_in_memory(
      {"--seed", "7", "torus.qmz"}, static_cast<int>(count(all, "a=T")) + 10, 640, 496);
  int transmissions = 0, matched = 0;
  for (size_t i = 0; i < commands.size();) {
    const auto& first = commands[i];
    if (first.keys.count("a") != 0 && first.keys.at("a") == "d") {
      EXPECT_EQ(first.keys.at("d"), "I");
      EXPECT_EQ(first.keys.at("q"), "2");
      ++i;
      continue;
    }
    ASSERT_EQ(first.keys.count("a"), 1u) << "command " << i;
    EXPECT_EQ(first.keys.at("a"), "T");
    EXPECT_EQ(first.keys.at("q"), "2") << "a frame must ask for no answer";
    EXPECT_EQ(first.keys.at("C"), "1") << "a frame must not move the cursor";
    size_t j = i + 1;
    if (first.keys.count("m") != 0) {
      while (j < commands.size() && commands[j - 1].keys.count("m") != 0 &&
             commands[j - 1].keys.at("m") == "1")
        ++j;
    }
    std::vector<platform::kitty_test::Command> chunks(commands.begin() + static_cast<long>(i),
                                                      commands.begin() + static_cast<long>(j));
    std::vector<uint8_t> payload = platform::kitty_test::check_chunks(chunks);
    ++transmissions;
    const int w = std::stoi(first.keys.at("s")), h = std::stoi(first.keys.at("v"));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 496);
#if WEFT_HAVE_ZLIB
    if (first.keys.count("o") != 0) {
      std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
      uLongf size = static_cast<uLongf>(rgb.size());
      ASSERT_EQ(uncompress(rgb.data(), &size, payload.data(), static_cast<uLong>(payload.size())),
                Z_OK);
      payload = rgb;
    }
#endif
    ASSERT_EQ(payload.size(), static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    for (const platform::Framebuffer& fb : frames) {
      bool same = true;
      for (size_t p = 0; same && p < fb.pixel_count(); ++p) {
        const uint32_t c = platform::kPalette[fb.data()[p] & 15];
        same = payload[3 * p] == ((c >> 16) & 0xFF) && payload[3 * p + 1] == ((c >> 8) & 0xFF) &&
               payload[3 * p + 2] == (c & 0xFF);
      }
      if (same) {
        ++matched;
        break;
      }
    }
    i = j;
  }
  EXPECT_GE(transmissions, 4);
  EXPECT_EQ(matched, transmissions) << "pictures sent that are no frame of the view";
}

// The share of the lit pixels of a `width` x `height` picture that its
// largest 8-connected piece holds (1 when it is one piece; 0 when dark).
double largest_piece_share(const std::vector<uint8_t>& pixels, int width, int height) {
  std::vector<int> seen(pixels.size(), 0);
  std::vector<size_t> stack;
  size_t lit = 0, largest = 0;
  for (size_t start = 0; start < pixels.size(); ++start) {
    if (pixels[start] == 0 || seen[start]) continue;
    size_t piece = 0;
    seen[start] = 1;
    stack.push_back(start);
    while (!stack.empty()) {
      const size_t at = stack.back();
      stack.pop_back();
      ++piece;
      const int x = static_cast<int>(at % static_cast<size_t>(width));
      const int y = static_cast<int>(at / static_cast<size_t>(width));
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          const size_t n = static_cast<size_t>(ny) * static_cast<size_t>(width) + nx;
          if (pixels[n] != 0 && !seen[n]) {
            seen[n] = 1;
            stack.push_back(n);
          }
        }
      }
    }
    lit += piece;
    largest = std::max(largest, piece);
  }
  return lit == 0 ? 0.0 : static_cast<double>(largest) / static_cast<double>(lit);
}

// The 640 x 480 frame scaled to `width` x `height` by nearest neighbour, as
// the painters showed every frame before they drew at the cell area's size.
std::vector<uint8_t> scaled_classic(const platform::Framebuffer& fb, int width, int height) {
  std::vector<uint8_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      out[static_cast<size_t>(y) * static_cast<size_t>(width) + x] =
          fb.data()[static_cast<size_t>(y * fb.height() / height) * fb.width() +
                    static_cast<size_t>(x * fb.width() / width)];
    }
  }
  return out;
}

// The terminal: 100 x 40 cells of 6 x 13 pixels (600 x 520). Both
// image painters draw the cube there at the cell area's own size, lines one
// pixel wide, so that it stays one piece; the picture scaled down from
// 640 x 480 broke into dashes.
TEST_F(TerminalImageView, CubeDrawnAtTheCellAreasSizeStaysOnePiece) {
  const TermSize term = {100, 40, 600, 520};
  write_file("cube.qmz", viewer_test::kCubeFile);
  const std::string decoder = SIXEL2PNG_PATH;
  for (const bool sixel : {true, false}) {
    SCOPED_TRACE(sixel ? "sixel" : "kitty");
    if (sixel && (decoder.empty() || access(decoder.c_str(), X_OK) != 0)) {
      WEFT_MISSING_TOOL("sixel2png");
    }
    // Sixel leaves the last row free: 600 x (520 x 39 / 40).
    const int width = 600, height = sixel ? 507 : 520;
    RealView view({sixel ? "--terminal=sixel" : "--terminal=kitty", "--seed", "5", "cube.qmz"},
                  term);
    ASSERT_TRUE(view.ok());
    ASSERT_TRUE(view.read_until([&](const std::string& o) { return count(o, "\x1b\\") >= 6; }));
    std::string shown;
    const int status = view.freeze_then_end(shown);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // The last picture sent, as palette indices.
    std::vector<uint8_t> picture;
    int got_w = 0, got_h = 0;
    if (sixel) {
      const size_t at = shown.rfind("\x1bP");
      ASSERT_NE(at, std::string::npos);
      const size_t end = shown.find("\x1b\\", at);
      ASSERT_NE(end, std::string::npos) << "the last image is cut short";
      EXPECT_NE(shown.find("\x1bP9;1q\"1;1;600;507"), std::string::npos);
      write_file("cube.six", shown.substr(at, end + 2 - at));
      const std::string command = decoder + " -i cube.six -o cube.png 2>&1";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
      DecodedPng png;
      ASSERT_TRUE(decode_png("cube.png", true, png));
      got_w = png.width;
      got_h = png.height;
      picture.resize(static_cast<size_t>(got_w) * static_cast<size_t>(got_h));
      for (size_t i = 0; i < picture.size(); ++i) {
        const int c = index_of(&png.pixels[3 * i]);
        ASSERT_GE(c, 0) << "a colour outside the palette at pixel " << i;
        picture[i] = static_cast<uint8_t>(c);
      }
    } else {
      // The last transmission: from its a=T to the chunk that ends it.
      const size_t first = shown.rfind("\x1b_Ga=T");
      ASSERT_NE(first, std::string::npos);
      std::string apcs;
      for (size_t at = first; at != std::string::npos; at = shown.find("\x1b_G", at)) {
        const size_t end = shown.find("\x1b\\", at);
        ASSERT_NE(end, std::string::npos) << "a command cut short";
        apcs += shown.substr(at, end + 2 - at);
        at = end + 2;
      }
      const auto commands = platform::kitty_test::parse(apcs);
      ASSERT_FALSE(commands.empty());
      std::vector<platform::kitty_test::Command> chunks;
      for (const auto& c : commands) {
        chunks.push_back(c);
        if (c.keys.count("m") == 0 || c.keys.at("m") == "0") break;
      }
      std::vector<uint8_t> payload = platform::kitty_test::check_chunks(chunks);
      got_w = std::stoi(commands[0].keys.at("s"));
      got_h = std::stoi(commands[0].keys.at("v"));
      const size_t rgb_size = static_cast<size_t>(got_w) * static_cast<size_t>(got_h) * 3;
#if WEFT_HAVE_ZLIB
      if (commands[0].keys.count("o") != 0) {
        std::vector<uint8_t> rgb(rgb_size);
        uLongf size = static_cast<uLongf>(rgb.size());
        ASSERT_EQ(uncompress(rgb.data(), &size, payload.data(), static_cast<uLong>(payload.size())),
                  Z_OK);
        payload = rgb;
      }
#endif
      ASSERT_EQ(payload.size(), rgb_size);
      picture.resize(rgb_size / 3);
      for (size_t i = 0; i < picture.size(); ++i) {
        const int c = index_of(&payload[3 * i]);
        ASSERT_GE(c, 0) << "a colour outside the palette at pixel " << i;
        picture[i] = static_cast<uint8_t>(c);
      }
    }
    ASSERT_EQ(got_w, width);
    ASSERT_EQ(got_h, height);

    // A frame of the view drawn at that size, the figure scaled by
    // min(600/640, height/480) and centred.
    const size_t images = count(shown, sixel ? "\x1bP" : "a=T");
    const auto frames =
        frames_in_memory({"--seed", "5", "cube.qmz"}, static_cast<int>(images) + 10, width, height);
    size_t found = frames.size();
    for (size_t f = 0; f < frames.size(); ++f) {
      if (std::equal(picture.begin(), picture.end(), frames[f].data())) found = f;
    }
    ASSERT_LT(found, frames.size()) << "the picture is no frame of the view at its size";

    // One piece, where the same frame scaled down from 640 x 480 breaks up.
    const double share = largest_piece_share(picture, width, height);
    EXPECT_EQ(share, 1.0);
    const auto classic = frames_in_memory({"--seed", "5", "cube.qmz"}, static_cast<int>(found) + 1);
    ASSERT_GT(classic.size(), found);
    const double classic_share =
        largest_piece_share(scaled_classic(classic[found], width, height), width, height);
    EXPECT_LT(classic_share, 0.6);
    RecordProperty(sixel ? "sixel_largest_piece" : "kitty_largest_piece", std::to_string(share));
    RecordProperty(sixel ? "sixel_largest_piece_scaled" : "kitty_largest_piece_scaled",
                   std::to_string(classic_share));
    std::printf("%s: largest piece %.3f drawn at %dx%d; %.3f scaled from 640x480\n",
                sixel ? "sixel" : "kitty", share, width, height, classic_share);
  }
}

// Steering in a terminal that shows images draws at the cell area's size
// from its first picture on.
TEST_F(TerminalImageView, SteeringDrawsAtTheCellAreasSizeFromTheStart) {
  write_file("cube.qmz", viewer_test::kCubeFile);
  for (const bool sixel : {true, false}) {
    SCOPED_TRACE(sixel ? "sixel" : "kitty");
    RealView view({"--steer", sixel ? "--terminal=sixel" : "--terminal=kitty", "cube.qmz"},
                  {100, 40, 600, 520});
    ASSERT_TRUE(view.ok());
    ASSERT_TRUE(view.read_until([](const std::string& o) { return count(o, "\x1b\\") >= 3; }));
    view.type("q");
    view.read_until([](const std::string&) { return false; }, 2000);
    const int status = view.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string& all = view.out();
    const std::string first_image = sixel ? "\x1bP9;1q\"1;1;600;507" : "\x1b_Ga=T";
    const size_t at = all.find(sixel ? "\x1bP" : "\x1b_G");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(all.substr(at, first_image.size()), first_image);
    if (!sixel) {
      const size_t end = all.find("\x1b\\", at);
      ASSERT_NE(end, std::string::npos);
      const std::string command = all.substr(at, end - at);
      EXPECT_NE(command.find(",s=600,"), std::string::npos) << command.substr(0, 80);
      EXPECT_NE(command.find(",v=520,"), std::string::npos) << command.substr(0, 80);
    }
  }
}

}  // namespace
