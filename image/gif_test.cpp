// The animated GIF writer, read back with giflib (every frame composed as a
// viewer would and compared with what went in) and checked by ImageMagick.
#include "image/gif.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/pc_text.h"
#include "image/test_files.h"
#include "os/atomic_file.h"
#include "screen/driver.h"

namespace platform {
namespace {

using testing_files::TempFolder;

// Traced cases: 65535 ms is 6553 with remainder 5, so 6554. 655344 rounds down to 65534. 655355
// would give 65536 and is clamped. 0xFFFFFFFF ms clamps as well.
TEST(ImageGif, DelaysAreRoundedToTheNearestHundredth) {
  struct Case {
    uint32_t ms;
    uint16_t cs;
  };
  const Case cases[] = {{0, 0},          {4, 0},
                        {5, 1},          {14, 1},
                        {15, 2},         {50, 5},
                        {54, 5},         {55, 6},
                        {1000, 100},     {65535, 6554},
                        {655344, 65534}, {655345, 65535},
                        {655355, 65535}, {0xFFFFFFFFu, 65535}};
  for (const Case& c : cases) EXPECT_EQ(gif_delay_centiseconds(c.ms), c.cs) << c.ms << " ms";
}

constexpr int kW = 40, kH = 30;

// Rows are packed, so the stride equals the width, and every pixel starts at 0.
struct Frame {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kW * kH, 0);
  uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * kW + static_cast<size_t>(x)]; }
  IndexedImage image() const { return IndexedImage{pixels.data(), kW, kH, kW}; }
};

// A run of frames that tries each kind of change, with the rectangle each
// one should be stored as (left, top, width, height).
struct Step {
  const char* what;
  Frame frame;
  int left, top, width, height;
};

// Each step changes the frame left by the step before, because the writer compares with the
// previous frame, not the first. Changes are taken mod 16 so that the stored low four bits always
// differ.
std::vector<Step> steps() {
  std::vector<Step> out;
  Frame f;
  for (int y = 0; y < kH; ++y) {
    // Row 0 alone holds all 16 indices, since 7x mod 16 runs through every residue for x from 0 to
    // 15.
    for (int x = 0; x < kW; ++x) f.at(x, y) = static_cast<uint8_t>((x * 7 + y * 13 + x * y) % 16);
  }
  out.push_back({"first frame, whole", f, 0, 0, kW, kH});
  out.push_back({"unchanged, one pixel", f, 0, 0, 1, 1});
  f.at(kW - 1, kH - 1) = static_cast<uint8_t>((f.at(kW - 1, kH - 1) + 1) % 16);
  out.push_back({"bottom right corner", f, kW - 1, kH - 1, 1, 1});
  f.at(5, 7) = static_cast<uint8_t>((f.at(5, 7) + 3) % 16);
  f.at(20, 3) = static_cast<uint8_t>((f.at(20, 3) + 5) % 16);
  // The box of (5,7) and (20,3): left 5, top 3, width 20 - 5 + 1 = 16, height 7 - 3 + 1 = 5.
  out.push_back({"two pixels, their box", f, 5, 3, 16, 5});
  for (uint8_t& p : f.pixels) p = static_cast<uint8_t>((p + 1) % 16);
  out.push_back({"every pixel", f, 0, 0, kW, kH});
  for (uint8_t& p : f.pixels) p = 0;
  // Clearing still stores the whole frame: just before it, (0,0) holds 1 and (39,29) holds 7, so
  // changes lie on all four edges.
  out.push_back({"cleared", f, 0, 0, kW, kH});
  f.at(0, 12) = 9;
  out.push_back({"left edge", f, 0, 12, 1, 1});
  for (uint8_t& p : f.pixels) p = static_cast<uint8_t>(p | 0x10);
  // Setting bit 4 changes no stored bits, so the writer treats this frame as unchanged.
  out.push_back({"high bits only, unchanged", f, 0, 0, 1, 1});
  return out;
}

// The extension blocks giflib saved before image `i`.
std::vector<ExtensionBlock> extensions(const GifFileType* gif, int i) {
  // The copied records point into giflib's data, so they are valid only until DGifCloseFile.
  const SavedImage& image = gif->SavedImages[i];
  return std::vector<ExtensionBlock>(image.ExtensionBlocks,
                                     image.ExtensionBlocks + image.ExtensionBlockCount);
}

TEST(ImageGif, GiflibReadsBackEveryFrameTheDelayAndTheLoop) {
  const std::vector<Step> run = steps();
  TempFolder folder;
  const std::string path = folder.file("spin.gif");
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    GifWriter writer;
    ASSERT_TRUE(writer.begin(file, kW, kH, kPalette, 50));
    for (const Step& s : run) ASSERT_TRUE(writer.add_frame(s.frame.image())) << s.what;
    EXPECT_EQ(writer.frame_count(), static_cast<int>(run.size()));
    ASSERT_TRUE(writer.finish());
    ASSERT_EQ(std::fclose(file), 0);
  }
  // The folder holds this file alone: nothing else was created beside it.
  EXPECT_EQ(folder.names(), std::set<std::string>{"spin.gif"});
  EXPECT_EQ(testing_files::read_file(path).substr(0, 6), "GIF89a");

  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  ASSERT_NE(gif, nullptr) << GifErrorString(error);
  // DGifSlurp decodes every image, with its extension blocks, into SavedImages.
  ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  EXPECT_EQ(gif->SWidth, kW);
  EXPECT_EQ(gif->SHeight, kH);
  ASSERT_NE(gif->SColorMap, nullptr);
  ASSERT_EQ(gif->SColorMap->ColorCount, 16);
  EXPECT_EQ(gif->SColorMap->BitsPerPixel, 4);
  for (int i = 0; i < 16; ++i) {
    const GifColorType c = gif->SColorMap->Colors[i];
    EXPECT_EQ(static_cast<uint32_t>(c.Red) << 16 | static_cast<uint32_t>(c.Green) << 8 | c.Blue,
              kPalette[static_cast<size_t>(i)])
        << "colour " << i;
  }
  ASSERT_EQ(gif->ImageCount, static_cast<int>(run.size()));

  // Before the first image: the application extension that repeats the
  // animation without end (count 0).
  const std::vector<ExtensionBlock> first = extensions(gif, 0);
  bool loops = false;
  // giflib keeps the loop's data sub-block as a separate CONTINUE_EXT_FUNC_CODE record right after
  // the application block, so the check looks one record ahead.
  for (size_t i = 0; i + 1 < first.size(); ++i) {
    if (first[i].Function == APPLICATION_EXT_FUNC_CODE && first[i].ByteCount == 11 &&
        std::memcmp(first[i].Bytes, "NETSCAPE2.0", 11) == 0) {
      const ExtensionBlock& sub = first[i + 1];
      loops = sub.Function == CONTINUE_EXT_FUNC_CODE && sub.ByteCount == 3 && sub.Bytes[0] == 1 &&
              sub.Bytes[1] == 0 && sub.Bytes[2] == 0;
    }
  }
  EXPECT_TRUE(loops);

  // Each image drawn over the picture so far, as "do not dispose" asks.
  std::vector<uint8_t> canvas(kW * kH, 0);
  // Each image is pasted into the canvas at its rectangle. The canvas starting at 0 cannot hide an
  // error, because the first image covers all of it.
  for (int i = 0; i < gif->ImageCount; ++i) {
    const Step& s = run[static_cast<size_t>(i)];
    SCOPED_TRACE(s.what);
    GraphicsControlBlock control;
    ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
    // 50 ms is exactly 5 hundredths.
    EXPECT_EQ(control.DelayTime, 5);
    EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
    EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
    const SavedImage& image = gif->SavedImages[i];
    EXPECT_EQ(image.ImageDesc.ColorMap, nullptr);  // the global table serves
    EXPECT_FALSE(image.ImageDesc.Interlace);
    const GifImageDesc& d = image.ImageDesc;
    EXPECT_EQ((std::vector<int>{d.Left, d.Top, d.Width, d.Height}),
              (std::vector<int>{s.left, s.top, s.width, s.height}));
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        canvas[static_cast<size_t>((d.Top + y) * kW + d.Left + x)] =
            image.RasterBits[static_cast<size_t>(y * d.Width + x)];
      }
    }
    std::vector<uint8_t> expected = s.frame.pixels;
    // The writer keeps only the low four bits, so the frame with bit 4 set must match its masked
    // copy.
    for (uint8_t& p : expected) p = static_cast<uint8_t>(p & 0x0F);
    EXPECT_EQ(canvas, expected);
  }
  DGifCloseFile(gif, &error);
}

// ImageMagick reads the file on its own: the frame count, each frame's
// delay and the size of the animation.
TEST(ImageGif, ImageMagickSeesTheFramesAndTheirDelay) {
  TempFolder folder;
  const std::string path = folder.file("spin.gif");
  const std::vector<Step> run = steps();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  GifWriter writer;
  ASSERT_TRUE(writer.begin(file, kW, kH, kPalette, 123));  // 12 hundredths
  for (const Step& s : run) ASSERT_TRUE(writer.add_frame(s.frame.image()));
  ASSERT_TRUE(writer.finish());
  ASSERT_EQ(std::fclose(file), 0);

  // %T prints each frame's delay in hundredths, one line per frame, so 123 ms is expected as 12
  // because the remainder 3 rounds down.
  const std::string command = "identify -format '%T %W %H\\n' '" + path + "' 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  const int status = ::pclose(pipe);
  ASSERT_EQ(status, 0) << "identify failed (is ImageMagick installed?): " << output;
  std::string expected;
  for (size_t i = 0; i < run.size(); ++i) expected += "12 40 30\n";
  EXPECT_EQ(output, expected);
}

// The same frames written through write_file_safely and through an in-memory stream must give
// identical bytes: the output depends only on the inputs, not on the kind of stream.
TEST(ImageGif, AStreamGetsTheSameBytesAsAFileWrittenSafely) {
  TempFolder folder;
  const std::vector<Step> run = steps();
  // The file as spinvue's export writes it.
  ASSERT_TRUE(write_file_safely(folder.file("a.gif"), [&](std::FILE* file) {
    GifWriter to_file;
    if (!to_file.begin(file, kW, kH, kPalette, 40, false)) return false;
    for (const Step& s : run) {
      if (!to_file.add_frame(s.frame.image())) return false;
    }
    return to_file.finish();
  }));

  char* bytes = nullptr;
  size_t size = 0;
  // open_memstream sets bytes and size when the stream is flushed or closed; the buffer then
  // belongs to the caller, who frees it.
  std::FILE* stream = ::open_memstream(&bytes, &size);
  ASSERT_NE(stream, nullptr);
  GifWriter to_stream;
  ASSERT_TRUE(to_stream.begin(stream, kW, kH, kPalette, 40, false));
  for (const Step& s : run) ASSERT_TRUE(to_stream.add_frame(s.frame.image()));
  ASSERT_TRUE(to_stream.finish());
  std::fclose(stream);
  const std::string streamed(bytes, size);
  std::free(bytes);
  const std::string written = testing_files::read_file(folder.file("a.gif"));
  EXPECT_EQ(streamed, written);
  // Without the loop there is no application extension.
  EXPECT_EQ(written.find("NETSCAPE2.0"), std::string::npos);
}

TEST(ImageGif, RefusesBadSizesAndFramesAndReportsWriteFailures) {
  std::FILE* sink = std::tmpfile();
  ASSERT_NE(sink, nullptr);
  // 65536 is one past the largest side a 16-bit field can hold.
  const int bad_sizes[][2] = {{0, 10}, {10, 0}, {-1, 5}, {65536, 1}, {1, 65536}};
  for (const auto& size : bad_sizes) {
    GifWriter writer;
    EXPECT_FALSE(writer.begin(sink, size[0], size[1], kPalette, 50)) << size[0] << "x" << size[1];
  }
  EXPECT_EQ(std::ftell(sink), 0L);  // nothing written for a refused size
  {
    GifWriter writer;
    EXPECT_FALSE(writer.begin(nullptr, kW, kH, kPalette, 50));
  }

  Frame frame;
  {
    GifWriter writer;  // a frame of the wrong size fails the whole animation
    // The writer is begun one column wider, so the kW-wide frame below does not match. finish()
    // then reports that failure.
    ASSERT_TRUE(writer.begin(sink, kW + 1, kH, kPalette, 50));
    EXPECT_FALSE(writer.begin(sink, kW, kH, kPalette, 50));  // already begun
    EXPECT_FALSE(writer.add_frame(frame.image()));
    EXPECT_FALSE(writer.finish());
  }
  {
    GifWriter writer;  // no frame at all
    ASSERT_TRUE(writer.begin(sink, kW, kH, kPalette, 50));
    EXPECT_FALSE(writer.finish());
  }
  {
    // Leaving this scope runs the destructor, which abandons the unfinished animation.
    GifWriter writer;  // never finished: abandoned without trouble
    ASSERT_TRUE(writer.begin(sink, kW, kH, kPalette, 50));
    EXPECT_TRUE(writer.add_frame(frame.image()));
  }
  std::fclose(sink);

  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  GifWriter writer;
  // The stream is buffered, so the failure shows when it is flushed.
  ASSERT_TRUE(writer.begin(full, kW, kH, kPalette, 50));
  // The add_frame results are not checked: whether one fails depends on when the stream's buffer
  // fills.
  for (int i = 0; i < 3; ++i) writer.add_frame(frame.image());
  EXPECT_FALSE(writer.finish());
  std::fclose(full);
}

}  // namespace
}  // namespace platform
