// render_png, run as a program on small scenes; its PNGs decoded with libpng
// and checked pixel by pixel.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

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

struct Picture {
  int width = 0, height = 0;
  int bit_depth = 0, color_type = -1;
  std::vector<png_color> palette;
  std::vector<uint8_t> index;  // one palette index a pixel, row by row

  int at(int x, int y) const { return index[static_cast<size_t>(y) * width + x]; }
  int count(int color) const {
    int n = 0;
    for (uint8_t i : index) n += i == color;
    return n;
  }
};

// Decodes an indexed PNG, keeping the palette indices as they are.
bool read_png(const std::string& path, Picture& pic) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    pic.width = static_cast<int>(png_get_image_width(png, info));
    pic.height = static_cast<int>(png_get_image_height(png, info));
    pic.bit_depth = png_get_bit_depth(png, info);  // as stored
    pic.color_type = png_get_color_type(png, info);
    png_colorp colors = nullptr;
    int n = 0;
    if (png_get_PLTE(png, info, &colors, &n) != 0) pic.palette.assign(colors, colors + n);
    png_set_packing(png);  // one byte a pixel, the index unchanged
    png_read_update_info(png, info);
    pic.index.assign(static_cast<size_t>(pic.width) * pic.height, 0);
    for (int y = 0; y < pic.height; ++y) {
      png_read_row(png, &pic.index[static_cast<size_t>(y) * pic.width], nullptr);
    }
    png_read_end(png, nullptr);
    ok = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return ok;
}

class RenderPngTest : public weft_test::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    std::ofstream(dir_ + "/elbow.qmz", std::ios::binary) << kElbow;
  }

  // Runs render_png with `args` (a shell word list) in the temporary folder;
  // the exit status, or -1 when it did not exit normally.
  int run(const std::string& args) {
    const std::string command =
        "cd '" + dir_ + "' && '" RENDER_PNG_PATH "' " + args + " >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool exists(const std::string& name) const {
    struct stat st;
    return stat((dir_ + "/" + name).c_str(), &st) == 0;
  }
  std::string slurp(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_F(RenderPngTest, FirstFrameIsTheUnturnedSceneOnTheWholeScreenWithThePalette) {
  ASSERT_EQ(run("elbow.qmz out.png"), 0) << slurp("stderr.txt");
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
                {14, 0xFF, 0xFF, 0x55},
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
  // Nothing else is lit.
  EXPECT_EQ(pic.count(4), 241);
  EXPECT_EQ(pic.count(2), 122);
  EXPECT_EQ(pic.count(0), 640 * 480 - 241 - 122);
}

TEST_F(RenderPngTest, CropKeepsTheFigureAndTheMargin) {
  ASSERT_EQ(run("--crop 5 elbow.qmz out.png"), 0) << slurp("stderr.txt");
  Picture pic;
  ASSERT_TRUE(read_png(dir_ + "/out.png", pic));
  // Columns 198..439 and rows 178..299, five more on every side.
  EXPECT_EQ(pic.width, 439 - 198 + 1 + 10);
  EXPECT_EQ(pic.height, 299 - 178 + 1 + 10);
  EXPECT_EQ(pic.at(5, 5 + 121), 4);  // left end of the red line
  EXPECT_EQ(pic.at(5 + 241, 5), 2);  // top of the green line
  EXPECT_EQ(pic.at(4, 5 + 121), 0);  // margin
  EXPECT_EQ(pic.at(pic.width - 1, pic.height - 1), 0);
  EXPECT_EQ(pic.count(4), 241);
  EXPECT_EQ(pic.count(2), 122);

  // The margin stops at the screen's edges: a figure that fills the width.
  ASSERT_EQ(run("--crop 40 --size 400 elbow.qmz wide.png"), 0) << slurp("stderr.txt");
  Picture wide;
  ASSERT_TRUE(read_png(dir_ + "/wide.png", wide));
  EXPECT_EQ(wide.width, 640);
  EXPECT_LT(wide.height, 480);
}

TEST_F(RenderPngTest, AnglesTurnTheFigure) {
  // A quarter turn of sigma (within the screen plane) stands the red line
  // upright: it then runs down column 379 (0.3536 x 170 right of the centre)
  // from row 118 to row 359.
  ASSERT_EQ(run("--angles 0,0,90 elbow.qmz out.png"), 0) << slurp("stderr.txt");
  Picture pic;
  ASSERT_TRUE(read_png(dir_ + "/out.png", pic));
  for (int y = 120; y < 358; ++y) EXPECT_EQ(pic.at(379, y), 4) << "y " << y;
  EXPECT_EQ(pic.at(300, 299), 0);  // where the unturned line lay

  // Decimal fractions and negative angles are taken; a half turn of theta
  // mirrors the figure left to right about the centre column 319.
  ASSERT_EQ(run("--angles 180.0,-0,0 elbow.qmz half.png"), 0) << slurp("stderr.txt");
  Picture half;
  ASSERT_TRUE(read_png(dir_ + "/half.png", half));
  EXPECT_EQ(half.at(300, 299), 4);
  EXPECT_EQ(half.at(198, 250), 2);  // the green line now on the left
  EXPECT_EQ(half.at(439, 250), 0);
}

TEST_F(RenderPngTest, RefusesBadCommandLinesAndUnloadableScenes) {
  std::ofstream(dir_ + "/broken.qmz", std::ios::binary) << "3\n0 0 0\n";  // one of its three points
  const struct {
    const char* args;
    int status;
  } cases[] = {
      {"", 1},
      {"elbow.qmz", 1},
      {"elbow.qmz out.png extra", 1},
      {"--angles 1,2 elbow.qmz out.png", 1},
      {"--angles 1,2,x elbow.qmz out.png", 1},
      {"--angles 1,2,3,4 elbow.qmz out.png", 1},
      {"--angles inf,0,0 elbow.qmz out.png", 1},
      {"--size 0 elbow.qmz out.png", 1},
      {"--size 0x10 elbow.qmz out.png", 1},
      {"--crop -1 elbow.qmz out.png", 1},
      {"--crop 2.5 elbow.qmz out.png", 1},
      {"--bogus elbow.qmz out.png", 1},
      {"elbow.qmz out.png --crop", 1},
      {"missing.qmz out.png", 2},
      {"broken.qmz out.png", 2},
      {"elbow.qmz no-such-folder/out.png", 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.args), c.status) << c.args;
    EXPECT_FALSE(exists("out.png")) << c.args;
    EXPECT_FALSE(slurp("stderr.txt").empty()) << c.args;
  }
}

TEST_F(RenderPngTest, HelpGoesToStandardOutput) {
  for (const char* option : {"-h", "--help"}) {
    EXPECT_EQ(run(option), 0);
    EXPECT_EQ(slurp("stdout.txt").rfind("Usage: render_png", 0), 0u) << option;
    EXPECT_EQ(slurp("stderr.txt"), "") << option;
  }
}

TEST_F(RenderPngTest, SceneNamesAreFoundWithoutRegardToCase) {
  ASSERT_EQ(run("ELBOW.QMZ out.png"), 0) << slurp("stderr.txt");
  Picture pic;
  ASSERT_TRUE(read_png(dir_ + "/out.png", pic));
  EXPECT_EQ(pic.count(4), 241);
}

}  // namespace
