// Export without a screen, through run_viewer() as spinvue runs it: its PNGs
// decoded with libpng, its GIFs with giflib, checked pixel by pixel against what the
// figure must look like and against the frames the window loop shows (the
// loop run in this process on the memory driver).
#include "viewer/export.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "common/pc_text.h"
#include "image/test_files.h"
#include "screen/framebuffer.h"
#include "screen/memory_driver.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"
#include "viewer/spinvue_run.h"

namespace {

// An L of two lines: points (0,0,0), (0,2,0), (0,2,1); a red (4) line from
// the first to the second, a green (2) one on to the third. Normalised, y
// runs from -0.7071 to +0.7071 and z from -0.3536 to +0.3536, so the first
// frame (size 170, centre 319,239) has the red line on row 299 from column
// 198 to 439 and the green one on column 439 from row 299 up to row 178.
const char kElbow[] =
    "3\r\n"
    "0 0 0\r\n"
    "0 2 0\r\n"
    "0 2 1\r\n"
    "3\r\n"
    "1 0\r\n"
    "2 4\r\n"
    "3 2\r\n";

// Three level lines across the screen at depths (x) +1, -1 and +1 and
// heights (z) -1, 0 and +1: unturned, the first and the third are in front
// of the centre, the second behind it. Normalised (extent 2 on every axis)
// they lie on rows 359, 239 and 118, from column 198 to 439. Their colours:
// red 4, light red 12 and dark grey 8.
const char kDepths[] =
    "6\r\n"
    "1 -1 -1\r\n"
    "1 1 -1\r\n"
    "-1 -1 0\r\n"
    "-1 1 0\r\n"
    "1 -1 1\r\n"
    "1 1 1\r\n"
    "6\r\n"
    "1 0\r\n"
    "2 4\r\n"
    "3 0\r\n"
    "4 12\r\n"
    "5 0\r\n"
    "6 8\r\n";

// A cube with an edge in each of six colours, for pictures that tumble.
const char kCube[] =
    "8\r\n"
    "0 0 0\r\n1 0 0\r\n1 1 0\r\n0 1 0\r\n0 0 1\r\n1 0 1\r\n1 1 1\r\n0 1 1\r\n"
    "16\r\n"
    "1 0\r\n2 1\r\n3 2\r\n4 3\r\n1 4\r\n5 5\r\n6 6\r\n7 9\r\n8 10\r\n5 11\r\n"
    "2 0\r\n6 12\r\n3 0\r\n7 13\r\n4 0\r\n8 14\r\n";

// A PNG read back with its palette indices as they are (one a pixel).
struct Picture : platform::testing_files::DecodedPng {
  int at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  int count(int color) const {
    int n = 0;
    for (uint8_t i : pixels) n += i == color;
    return n;
  }
};

bool read_png(const std::string& path, Picture& pic) {
  return platform::testing_files::decode_png(path, false, pic);
}

// An animated GIF as a viewer shows it: each frame composed over the one
// before (every frame of ours is "do not dispose"), with its delay.
struct Animation {
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> frames;  // colour indices, row by row
  std::vector<int> delays;                   // hundredths of a second
};

bool read_gif(const std::string& path, Animation& out) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return false;
  bool ok = DGifSlurp(gif) == GIF_OK;
  if (ok) {
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    std::vector<uint8_t> canvas(static_cast<size_t>(out.width) * out.height, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& image = gif->SavedImages[i];
      const GifImageDesc& d = image.ImageDesc;
      for (int y = 0; y < d.Height; ++y) {
        for (int x = 0; x < d.Width; ++x) {
          canvas[static_cast<size_t>(d.Top + y) * out.width + d.Left + x] =
              image.RasterBits[static_cast<size_t>(y) * d.Width + x];
        }
      }
      out.frames.push_back(canvas);
      GraphicsControlBlock control;
      out.delays.push_back(DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK ? control.DelayTime
                                                                               : -1);
    }
  }
  DGifCloseFile(gif, &error);
  return ok;
}

std::vector<uint8_t> pixels_of(const platform::Framebuffer& fb) {
  return std::vector<uint8_t>(fb.data(), fb.data() + fb.pixel_count());
}

class ExportTest : public weft_test::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    write("elbow.qmz", kElbow);
    write("depths.qmz", kDepths);
    write("cube.qmz", kCube);
  }

  void write(const std::string& name, const std::string& bytes) {
    weft_test::write_file(dir_ + "/" + name, bytes);
  }

  // Runs the viewer in this process with `args` (words split at blanks) in
  // the test's folder, as the program runs it: standard output and error
  // into stdout.txt and stderr.txt, standard input from `input` (a file of
  // the folder, else /dev/null). The exit status.
  int run(const std::string& args, const std::string& input = "") {
    std::vector<std::string> words{"spinvue"};
    for (size_t at = 0; at < args.size();) {
      const size_t end = std::min(args.find(' ', at), args.size());
      if (end > at) words.push_back(args.substr(at, end - at));
      at = end + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);

    std::fflush(stdout);
    std::fflush(stderr);
    const int saved[3] = {::dup(0), ::dup(1), ::dup(2)};
    const std::string in = input.empty() ? "/dev/null" : dir_ + "/" + input;
    const int redirected[3] = {
        ::open(in.c_str(), O_RDONLY),
        ::open((dir_ + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
        ::open((dir_ + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)};
    for (int fd = 0; fd < 3; ++fd) {
      EXPECT_GE(redirected[fd], 0) << "descriptor " << fd;
      ::dup2(redirected[fd], fd);
      ::close(redirected[fd]);
    }
    std::clearerr(stdin);
    const int status = run_viewer(static_cast<int>(words.size()), argv.data());
    std::fflush(stdout);
    std::fflush(stderr);
    for (int fd = 0; fd < 3; ++fd) {
      ::dup2(saved[fd], fd);
      ::close(saved[fd]);
    }
    std::clearerr(stdin);
    return status;
  }
  bool exists(const std::string& name) const {
    struct stat st;
    return stat((dir_ + "/" + name).c_str(), &st) == 0;
  }
  std::string slurp(const std::string& name) const {
    return weft_test::read_file(dir_ + "/" + name);
  }
  // The names in the test's own folder, but for the captured output.
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const std::string& name : weft_test::entries(dir_)) {
      if (name != "stdout.txt" && name != "stderr.txt") out.insert(name);
    }
    return out;
  }

  // The pictures the window loop shows (one at each pause), `count` frames
  // of `args` (data file first) on the memory driver, with --seed `seed`.
  std::vector<std::vector<uint8_t>> window_frames(std::vector<const char*> args, int count,
                                                  const char* seed = "7") {
    platform::MemoryDriver driver;
    driver.queue_key(27, count - 1);  // ESC at the poll after frame count - 1
    args.insert(args.begin(), {"spinvue", "--seed", seed});
    EXPECT_EQ(run_viewer(static_cast<int>(args.size()), args.data(), 1, &driver), 0);
    std::vector<std::vector<uint8_t>> frames;
    for (const platform::Framebuffer& fb : driver.paused_pictures) frames.push_back(pixels_of(fb));
    return frames;
  }
};

TEST_F(ExportTest, PngOfTheFirstFrameIsTheUnturnedSceneWithThePalette) {
  ASSERT_EQ(run("--png out.png elbow"), 0) << slurp("stderr.txt");
  EXPECT_EQ(slurp("stdout.txt"), "");
  EXPECT_EQ(slurp("stderr.txt"), "");
  Picture pic;
  ASSERT_TRUE(read_png(dir_ + "/out.png", pic));
  EXPECT_EQ(pic.width, 640);
  EXPECT_EQ(pic.height, 480);
  EXPECT_EQ(pic.bit_depth, 4);
  EXPECT_EQ(pic.color_type, PNG_COLOR_TYPE_PALETTE);
  ASSERT_EQ(pic.palette.size(), 16u);
  const struct {
    int index, r, g, b;
  } colors[] = {{0, 0, 0, 0},
                {2, 0, 0xAA, 0},
                {4, 0xAA, 0, 0},
                {8, 0x55, 0x55, 0x55},
                {15, 0xFF, 0xFF, 0xFF}};
  for (const auto& c : colors) {
    const png_color& p = pic.palette[static_cast<size_t>(c.index)];
    EXPECT_EQ(p.red, c.r) << c.index;
    EXPECT_EQ(p.green, c.g) << c.index;
    EXPECT_EQ(p.blue, c.b) << c.index;
  }
  // The red line, its ends, and the green line drawn over its last pixel.
  for (int x = 198; x < 439; ++x) EXPECT_EQ(pic.at(x, 299), 4) << "x " << x;
  for (int y = 178; y <= 299; ++y) EXPECT_EQ(pic.at(439, y), 2) << "y " << y;
  EXPECT_EQ(pic.at(197, 299), 0);
  EXPECT_EQ(pic.at(440, 299), 0);
  EXPECT_EQ(pic.at(439, 177), 0);
  EXPECT_EQ(pic.count(4), 241);
  EXPECT_EQ(pic.count(2), 122);
  EXPECT_EQ(pic.count(0), 640 * 480 - 241 - 122);
}

TEST_F(ExportTest, SizeScalesTheFigureByTheNarrowerSideAndCentresIt) {
  const struct {
    const char* size;
    int width, height;
    int red_row, red_left, green_column, green_top;
  } cases[] = {
      // Half size: 85 pixels a unit about (159, 119).
      {"320x240", 320, 240, 149, 98, 219, 88},
      // Twice as wide: the height keeps the scale 170, the centre moves to
      // column 639; the figure is not stretched.
      {"1280x480", 1280, 480, 299, 518, 759, 178},
      // Twice as high: the same, about row 479.
      {"640x960", 640, 960, 539, 198, 439, 418},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    ASSERT_EQ(run(std::string("--size ") + c.size + " --png out.png elbow"), 0)
        << slurp("stderr.txt");
    Picture pic;
    ASSERT_TRUE(read_png(dir_ + "/out.png", pic));
    ASSERT_EQ(pic.width, c.width);
    ASSERT_EQ(pic.height, c.height);
    const int red = c.green_column - c.red_left;
    const int green = c.red_row - c.green_top + 1;
    for (int x = c.red_left; x < c.green_column; ++x) EXPECT_EQ(pic.at(x, c.red_row), 4) << x;
    for (int y = c.green_top; y <= c.red_row; ++y) EXPECT_EQ(pic.at(c.green_column, y), 2) << y;
    EXPECT_EQ(pic.count(4), red);
    EXPECT_EQ(pic.count(2), green);
  }
}

TEST_F(ExportTest, FramesAreTheOnesTheWindowShows) {
  // The window loop's first five pictures, with seed 7 and a settings file.
  write("ORVELKA.CFG", "delay=120\r\nlim2=30\r\nmethod=1\r\n");
  const std::vector<std::vector<uint8_t>> window = window_frames({"cube"}, 5);
  ASSERT_EQ(window.size(), 5u);
  EXPECT_NE(window[0], window[1]);  // it tumbles

  // --png --frame N: the window's picture N.
  for (int frame : {0, 3}) {
    SCOPED_TRACE(frame);
    ASSERT_EQ(run("--seed 7 --png out.png --frame " + std::to_string(frame) + " cube"), 0)
        << slurp("stderr.txt");
    Picture pic;
    ASSERT_TRUE(read_png(dir_ + "/out.png", pic));
    EXPECT_EQ(pic.pixels, window[static_cast<size_t>(frame)]);
  }

  // --gif: every frame, each for the pause of the settings (120 ms).
  ASSERT_EQ(run("cube --gif out.gif --seed 7 --frames 5"), 0) << slurp("stderr.txt");
  Animation gif;
  ASSERT_TRUE(read_gif(dir_ + "/out.gif", gif));
  EXPECT_EQ(gif.width, 640);
  EXPECT_EQ(gif.height, 480);
  ASSERT_EQ(gif.frames.size(), 5u);
  EXPECT_EQ(gif.delays, std::vector<int>(5, 12));
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(gif.frames[i], window[i]) << "frame " << i;

  // --frame with --gif: the animation starts at that frame.
  ASSERT_EQ(run("cube --gif late.gif --seed 7 --frames 2 --frame 3"), 0) << slurp("stderr.txt");
  Animation late;
  ASSERT_TRUE(read_gif(dir_ + "/late.gif", late));
  ASSERT_EQ(late.frames.size(), 2u);
  EXPECT_EQ(late.frames[0], window[3]);
  EXPECT_EQ(late.frames[1], window[4]);
}

// --view sets where the tumble starts: frame 0 is that view, frame N is N
// turns after it, in every export as in the window; 0,0,0 is the default.
TEST_F(ExportTest, ViewSetsTheStartOfEveryFrame) {
  // A quarter turn about the line of sight (sigma 90): the elbow's red line
  // stands on column 379 from row 359 up to row 118, the green one runs
  // along row 118 from there to column 258.
  ASSERT_EQ(run("--png quarter.png --view 0,0,90 elbow"), 0) << slurp("stderr.txt");
  Picture quarter;
  ASSERT_TRUE(read_png(dir_ + "/quarter.png", quarter));
  for (int y = 119; y <= 359; ++y) EXPECT_EQ(quarter.at(379, y), 4) << "y " << y;
  for (int x = 258; x <= 379; ++x) EXPECT_EQ(quarter.at(x, 118), 2) << "x " << x;
  EXPECT_EQ(quarter.count(4), 241);
  EXPECT_EQ(quarter.count(2), 122);

  // 0,0,0 (also as -0): the pictures without the option, byte for byte.
  ASSERT_EQ(run("--seed 7 --gif plain.gif --frames 3 --png plain.png --frame 2 cube"), 0);
  ASSERT_EQ(run("--seed 7 --gif zero.gif --frames 3 --png zero.png --frame 2 --view -0,0,0 cube"),
            0)
      << slurp("stderr.txt");
  EXPECT_EQ(slurp("zero.gif"), slurp("plain.gif"));
  EXPECT_EQ(slurp("zero.png"), slurp("plain.png"));

  // Another start: the window's pictures from it, and the exports' frames
  // are those pictures.
  write("ORVELKA.CFG", "lim2=30\r\n");
  const auto window = window_frames({"cube", "--view", "30,-20,12.5"}, 5);
  ASSERT_EQ(window.size(), 5u);
  EXPECT_NE(window[0], window_frames({"cube"}, 1)[0]);
  for (int frame : {0, 4}) {
    SCOPED_TRACE(frame);
    ASSERT_EQ(
        run("--seed 7 --view=30,-20,12.5 --png out.png --frame " + std::to_string(frame) + " cube"),
        0)
        << slurp("stderr.txt");
    Picture pic;
    ASSERT_TRUE(read_png(dir_ + "/out.png", pic));
    EXPECT_EQ(pic.pixels, window[static_cast<size_t>(frame)]);
  }
  ASSERT_EQ(run("cube --gif out.gif --seed 7 --frames 3 --frame 2 --view 30,-20,12.5"), 0);
  Animation gif;
  ASSERT_TRUE(read_gif(dir_ + "/out.gif", gif));
  ASSERT_EQ(gif.frames.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(gif.frames[i], window[i + 2]) << "frame " << i + 2;

  // A bad value: one line, status 3, no file.
  EXPECT_EQ(run("--png bad.png --view 1,2 cube"), 3);
  EXPECT_FALSE(exists("bad.png"));
  const std::string error = slurp("stderr.txt");
  EXPECT_EQ(error,
            "spinvue: option --view: '1,2' is not THETA,PHI,SIGMA, "
            "three decimal numbers of degrees\n");
}

// A driver that shows another size than 640 x 480 pixel for pixel (a
// terminal's cell area) gets the frames drawn at its size: the pictures
// --size exports at that size.
TEST_F(ExportTest, FramesAtTheDriversSizeAreTheExportsOfThatSize) {
  write("ORVELKA.CFG", "lim2=30\r\n");
  platform::MemoryDriver driver;
  driver.picture_width = 600;
  driver.picture_height = 507;
  driver.queue_key(27, 3);
  const char* args[] = {"spinvue", "--seed", "7", "cube"};
  ASSERT_EQ(run_viewer(4, args, 1, &driver), 0);
  ASSERT_EQ(driver.paused_pictures.size(), 4u);
  for (int frame : {0, 3}) {
    SCOPED_TRACE(frame);
    const platform::Framebuffer& shown = driver.paused_pictures[static_cast<size_t>(frame)];
    ASSERT_EQ(shown.width(), 600);
    ASSERT_EQ(shown.height(), 507);
    ASSERT_EQ(
        run("--seed 7 --size 600x507 --png out.png --frame " + std::to_string(frame) + " cube"), 0)
        << slurp("stderr.txt");
    Picture pic;
    ASSERT_TRUE(read_png(dir_ + "/out.png", pic));
    EXPECT_EQ(pic.pixels, pixels_of(shown));
  }
}

TEST_F(ExportTest, TheSeedDecidesTheTumble) {
  // In the window: the same seed, the same frames; another seed, others.
  const auto window_11 = window_frames({"cube"}, 6, "11");
  ASSERT_EQ(window_11.size(), 6u);
  EXPECT_EQ(window_frames({"cube"}, 6, "11"), window_11);
  const auto window_12 = window_frames({"cube"}, 6, "12");
  EXPECT_EQ(window_12[0], window_11[0]);  // the first frame is unturned
  EXPECT_NE(window_12[5], window_11[5]);

  ASSERT_EQ(run("--seed 11 --gif a.gif --frames 6 cube"), 0) << slurp("stderr.txt");
  ASSERT_EQ(run("--seed 11 --gif b.gif --frames 6 cube"), 0);
  ASSERT_EQ(run("--seed 12 --gif c.gif --frames 6 cube"), 0);
  EXPECT_EQ(slurp("a.gif"), slurp("b.gif"));
  EXPECT_NE(slurp("a.gif"), slurp("c.gif"));
  // The first frame is the unturned scene whatever the seed.
  Animation a, c;
  ASSERT_TRUE(read_gif(dir_ + "/a.gif", a));
  ASSERT_TRUE(read_gif(dir_ + "/c.gif", c));
  EXPECT_EQ(a.frames[0], c.frames[0]);
  EXPECT_NE(a.frames[5], c.frames[5]);
  // A negative delay pauses 65536 + d ms in the window; the GIF says so too.
  write("slow.cfg", "delay=-536\r\n");
  ASSERT_EQ(run("--gif slow.gif --frames 2 cube slow"), 0) << slurp("stderr.txt");
  Animation slow;
  ASSERT_TRUE(read_gif(dir_ + "/slow.gif", slow));
  EXPECT_EQ(slow.delays, (std::vector<int>{6500, 6500}));
}

TEST_F(ExportTest, SvgHasTheLinesOfTheFrame) {
  ASSERT_EQ(run("--svg out.svg --size 320x240 elbow"), 0) << slurp("stderr.txt");
  const std::string svg = slurp("out.svg");
  EXPECT_NE(svg.find("viewBox=\"0 0 320 240\""), std::string::npos) << svg;
  // The two lines at half size: red from (98,149) to (219,149), green on to
  // (219,88), each its own path in its colour.
  const size_t red = svg.find("<path stroke=\"#AA0000\" d=\"M98 149 L219 149\"");
  const size_t green = svg.find("<path stroke=\"#00AA00\" d=\"M219 149 L219 88\"");
  EXPECT_NE(red, std::string::npos) << svg;
  EXPECT_NE(green, std::string::npos) << svg;
  EXPECT_LT(red, green);
}

TEST_F(ExportTest, SceneFromStandardInput) {
  ASSERT_EQ(run("--png file.png elbow.qmz"), 0) << slurp("stderr.txt");
  ASSERT_EQ(run("- --png piped.png", "elbow.qmz"), 0) << slurp("stderr.txt");
  EXPECT_EQ(slurp("piped.png"), slurp("file.png"));
  // Not a scene on standard input: refused with a line on standard error.
  write("bad.txt", "2\r\n");
  EXPECT_EQ(run("- --png bad.png", "bad.txt"), kViewerExitNoScene);
  EXPECT_FALSE(exists("bad.png"));
  EXPECT_NE(slurp("stderr.txt").find("spinvue: -:"), std::string::npos) << slurp("stderr.txt");
}

TEST_F(ExportTest, DepthCueBrightensTheFrontAndDarkensTheBack) {
  ASSERT_EQ(run("--png plain.png depths"), 0) << slurp("stderr.txt");
  ASSERT_EQ(run("--png cued.png --depth-cue depths"), 0) << slurp("stderr.txt");
  Picture plain, cued;
  ASSERT_TRUE(read_png(dir_ + "/plain.png", plain));
  ASSERT_TRUE(read_png(dir_ + "/cued.png", cued));
  // Without the cue each line has its own colour.
  EXPECT_EQ(plain.at(300, 359), 4);
  EXPECT_EQ(plain.at(300, 239), 12);
  EXPECT_EQ(plain.at(300, 118), 8);
  // With it: red in front turns light red, light red behind turns red, dark
  // grey in front turns light grey.
  EXPECT_EQ(cued.at(300, 359), 12);
  EXPECT_EQ(cued.at(300, 239), 4);
  EXPECT_EQ(cued.at(300, 118), 7);
  // The same pixels are lit, only their colours differ.
  ASSERT_EQ(plain.pixels.size(), cued.pixels.size());
  for (size_t i = 0; i < plain.pixels.size(); ++i) {
    ASSERT_EQ(plain.pixels[i] == 0, cued.pixels[i] == 0) << "pixel " << i;
  }
  EXPECT_EQ(cued.count(12), plain.count(4));
  EXPECT_EQ(cued.count(7), plain.count(8));
}

// --depth-cue reaches every way of showing the figure: the frame loop (the
// window's and the terminal's, here on the memory driver), steering, and
// each export show the same first frame, and it is not the plain one.
TEST_F(ExportTest, DepthCueShowsTheSameFirstFrameEverywhere) {
  for (const char* scene : {"depths", "cube"}) {
    SCOPED_TRACE(scene);
    const std::vector<std::vector<uint8_t>> loop = window_frames({"--depth-cue", scene}, 1);
    ASSERT_EQ(loop.size(), 1u);
    EXPECT_NE(loop[0], window_frames({scene}, 1)[0]);

    platform::MemoryDriver steered;
    steered.queue_event(platform::InputEvent::key_press(27));
    const char* steer[] = {"spinvue", "--steer", "--depth-cue", scene};
    ASSERT_EQ(run_viewer(4, steer, 1, &steered), 0);
    ASSERT_FALSE(steered.event_pictures.empty());
    EXPECT_EQ(pixels_of(steered.event_pictures[0]), loop[0]) << "--steer";

    ASSERT_EQ(
        run(std::string("--depth-cue --png c.png --gif c.gif --frames 2 --svg c.svg ") + scene), 0)
        << slurp("stderr.txt");
    Picture png;
    ASSERT_TRUE(read_png(dir_ + "/c.png", png));
    EXPECT_EQ(png.pixels, loop[0]) << "--png";
    Animation gif;
    ASSERT_TRUE(read_gif(dir_ + "/c.gif", gif));
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_EQ(gif.frames[0], loop[0]) << "--gif";
    // The SVG has a line in every colour the PNG shows (lines hidden under
    // others may add more), and is not the plain one.
    const std::string svg = slurp("c.svg");
    for (int color = 1; color < 16; ++color) {
      if (png.count(color) == 0) continue;
      char stroke[32];
      const uint32_t rgb = platform::kPalette[color];
      std::snprintf(stroke, sizeof stroke, "stroke=\"#%06X\"", static_cast<unsigned>(rgb));
      EXPECT_NE(svg.find(stroke), std::string::npos) << "--svg " << color;
    }
    ASSERT_EQ(run(std::string("--svg plain.svg ") + scene), 0) << slurp("stderr.txt");
    EXPECT_NE(svg, slurp("plain.svg"));
  }
}

TEST_F(ExportTest, BadInputGetsOneLineAndLeavesNoFile) {
  ASSERT_EQ(::mkdir((dir_ + "/folder").c_str(), 0755), 0);
  const std::set<std::string> before = names();
  const struct {
    const char* args;
    int status;
  } cases[] = {
      {"--gif out.gif --frames 0 cube", kViewerExitBadCommandLine},
      {"--gif out.gif cube", kViewerExitBadCommandLine},  // no --frames
      {"--size -640x480 --png out.png cube", kViewerExitBadCommandLine},
      {"--size 8193x480 --png out.png cube", kViewerExitBadCommandLine},
      {"--size 640x100000 --png out.png cube", kViewerExitBadCommandLine},
      {"--size 0x480 --png out.png cube", kViewerExitBadCommandLine},
      {"--size 640 --png out.png cube", kViewerExitBadCommandLine},
      {"cube --png", kViewerExitBadCommandLine},
      {"cube --gif out.gif --frames", kViewerExitBadCommandLine},
      {"--seed cube --png out.png", kViewerExitBadCommandLine},
      {"--png out.png --frame -1 cube", kViewerExitBadCommandLine},
      {"--png no-such-folder/out.png cube", kViewerExitNoPicture},
      {"--png folder cube", kViewerExitNoPicture},
      {"--svg folder/ cube", kViewerExitNoPicture},
      {"--gif /proc/out.gif --frames 3 cube", kViewerExitNoPicture},
      {"--png out.png missing", kViewerExitNoScene},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(run(c.args), c.status);
    const std::string error = slurp("stderr.txt");
    EXPECT_EQ(error.rfind("spinvue: ", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), error.size() - 1) << error;  // one line
    EXPECT_EQ(slurp("stdout.txt"), "");
    EXPECT_EQ(names(), before);  // nothing new, no temporary file left
  }
}

TEST_F(ExportTest, AFileThatCannotBeReplacedKeepsItsBytes) {
  // A file with a second hard link is not replaced (the link would keep the
  // old picture); it stays as it was.
  write("out.png", "old picture");
  ASSERT_EQ(::link((dir_ + "/out.png").c_str(), (dir_ + "/other.png").c_str()), 0);
  EXPECT_EQ(run("--png out.png cube"), kViewerExitNoPicture);
  EXPECT_NE(
      slurp("stderr.txt").find("spinvue: out.png: cannot be written: it has other hard links"),
      std::string::npos)
      << slurp("stderr.txt");
  EXPECT_EQ(slurp("out.png"), "old picture");
  EXPECT_EQ(names(),
            (std::set<std::string>{"cube.qmz", "depths.qmz", "elbow.qmz", "other.png", "out.png"}));
}

TEST_F(ExportTest, EveryExportInOneRunAndFileNamesFoundCaseBlind) {
  ASSERT_EQ(run("--png a.png --svg a.svg --gif a.gif --frames 2 ELBOW.QMZ"), 0)
      << slurp("stderr.txt");
  Picture pic;
  ASSERT_TRUE(read_png(dir_ + "/a.png", pic));
  EXPECT_EQ(pic.count(4), 241);
  Animation gif;
  ASSERT_TRUE(read_gif(dir_ + "/a.gif", gif));
  ASSERT_EQ(gif.frames.size(), 2u);
  EXPECT_EQ(gif.frames[0], pic.pixels);
  EXPECT_NE(slurp("a.svg").find("</svg>"), std::string::npos);
}

TEST(ExportSize, ScaleOfTheNarrowerSide) {
  EXPECT_EQ(export_size(170.0f, 640, 480), 170.0f);  // the window's own
  EXPECT_EQ(export_size(170.0f, 320, 240), 85.0f);
  EXPECT_EQ(export_size(170.0f, 1280, 480), 170.0f);
  EXPECT_EQ(export_size(170.0f, 6400, 48), 17.0f);
  EXPECT_EQ(export_size(-10.0f, 1280, 960), -20.0f);
}

}  // namespace
