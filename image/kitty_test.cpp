// The kitty graphics stream, read back by a small parser that holds it to
// the protocol's rules: command syntax, chunk sizes, which keys go where,
// and a payload that decodes to exactly the picture's RGB bytes.
#include "image/kitty.h"

#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#if WEFT_HAVE_ZLIB
#include <zlib.h>
#endif

#include "common/pc_text.h"
#include "image/kitty_test_parser.h"

namespace platform {
namespace {

using kitty_test::check_chunks;
using kitty_test::Command;
using kitty_test::parse;
using kitty_test::unbase64;

TEST(KittyTest, Base64KnownAnswers) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},
               {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"},
               {"\xff\xfe\x80", "//6A"}};
  for (const auto& c : cases) {
    std::string out = "x";
    const std::string in = c.in;
    base64_append(reinterpret_cast<const uint8_t*>(in.data()), in.size(), out);
    EXPECT_EQ(out, std::string("x") + c.out) << c.in;
  }
}

// Payloads around the chunk size, with and without a quiet key: every one
// split by the rules and whole again when decoded.
TEST(KittyTest, ChunkingFollowsTheRules) {
  const size_t sizes[] = {0, 1, 2, 3, 4, 3071, 3072, 3073, 6144, 6145, 10000, 921600};
  std::mt19937 gen(9);
  for (size_t size : sizes) {
    std::vector<uint8_t> data(size);
    for (uint8_t& b : data) b = static_cast<uint8_t>(gen());
    std::string out;
    kitty_append_command(size % 2 == 0 ? "a=t,f=24,i=5" : "a=t,q=1,f=24,i=5", data.data(),
                         data.size(), out);
    const std::vector<Command> chunks = parse(out);
    ASSERT_FALSE(chunks.empty()) << size;
    EXPECT_EQ(chunks.size(), size == 0 ? 1 : (size + 3071) / 3072) << size;
    EXPECT_EQ(chunks[0].keys.at("a"), "t") << size;
    EXPECT_EQ(chunks[0].keys.at("i"), "5") << size;
    EXPECT_EQ(check_chunks(chunks), data) << size;
  }
}

// The picture as 24-bit RGB through the palette, computed here.
std::vector<uint8_t> rgb_of(const std::vector<uint8_t>& indices) {
  std::vector<uint8_t> rgb;
  for (uint8_t i : indices) {
    const uint32_t c = kPalette[i & 0x0F];
    rgb.push_back(static_cast<uint8_t>(c >> 16));
    rgb.push_back(static_cast<uint8_t>(c >> 8));
    rgb.push_back(static_cast<uint8_t>(c));
  }
  return rgb;
}

// Splits a frame into its transmission and the deletes that follow it.
void split_frame(const std::vector<Command>& commands, std::vector<Command>& transmit,
                 std::vector<Command>& deletes) {
  transmit.clear();
  deletes.clear();
  for (const Command& c : commands) {
    if (c.keys.count("a") != 0 && c.keys.at("a") == "d") {
      deletes.push_back(c);
    } else {
      EXPECT_TRUE(deletes.empty()) << "a delete before the new picture is shown";
      transmit.push_back(c);
    }
  }
}

TEST(KittyTest, FramesReplaceEachOtherWithoutAGap) {
  const int w = 50, h = 40;  // 6000 RGB bytes: two chunks
  std::vector<uint8_t> pixels(static_cast<size_t>(w * h));
  std::mt19937 gen(3);
  for (uint8_t& p : pixels) p = static_cast<uint8_t>(gen());
  const IndexedImage image{pixels.data(), w, h, w};

  KittyEncoder enc(40, false);
  std::string out;
  std::vector<uint32_t> ids;
  for (int frame = 0; frame < 3; ++frame) {
    enc.encode(image, kPalette, w, h, 20, 8, out);
    std::vector<Command> transmit, deletes;
    split_frame(parse(out), transmit, deletes);
    ASSERT_EQ(transmit.size(), 2u);
    const Command& first = transmit[0];
    EXPECT_EQ(first.keys.at("a"), "T");  // transmit and show
    EXPECT_EQ(first.keys.at("f"), "24");
    EXPECT_EQ(first.keys.at("s"), "50");
    EXPECT_EQ(first.keys.at("v"), "40");
    EXPECT_EQ(first.keys.at("c"), "20");
    EXPECT_EQ(first.keys.at("r"), "8");
    EXPECT_EQ(first.keys.at("C"), "1");  // the cursor stays put
    EXPECT_EQ(first.keys.at("q"), "2");  // no answers
    EXPECT_EQ(check_chunks(transmit), rgb_of(pixels));
    const uint32_t id = static_cast<uint32_t>(std::stoul(first.keys.at("i")));
    EXPECT_EQ(enc.shown_id(), id);
    if (frame == 0) {
      EXPECT_TRUE(deletes.empty());
    } else {
      // The new picture has its own id, and the old one goes after it.
      EXPECT_NE(id, ids.back());
      ASSERT_EQ(deletes.size(), 1u);
      EXPECT_EQ(deletes[0].keys.at("d"), "I");
      EXPECT_EQ(deletes[0].keys.at("i"), std::to_string(ids.back()));
      EXPECT_EQ(deletes[0].keys.at("q"), "2");
    }
    ids.push_back(id);
  }
  EXPECT_EQ(ids[0], ids[2]);  // two ids in turn

  // Leaving deletes what is shown; the next frame starts afresh.
  const std::vector<Command> cleared = parse(enc.clear());
  ASSERT_EQ(cleared.size(), 1u);
  EXPECT_EQ(cleared[0].keys.at("a"), "d");
  EXPECT_EQ(cleared[0].keys.at("d"), "I");
  EXPECT_EQ(cleared[0].keys.at("i"), std::to_string(ids.back()));
  EXPECT_EQ(enc.shown_id(), 0u);
  EXPECT_EQ(enc.clear(), "");
  enc.encode(image, kPalette, w, h, 0, 0, out);
  std::vector<Command> transmit, deletes;
  split_frame(parse(out), transmit, deletes);
  EXPECT_TRUE(deletes.empty());
  ASSERT_FALSE(transmit.empty());
  EXPECT_EQ(transmit[0].keys.count("c"), 0u);  // no cell size asked
  EXPECT_EQ(transmit[0].keys.count("r"), 0u);
}

TEST(KittyTest, ScaledFrameIsNearestNeighbour) {
  // 3 x 2 stretched to 7 x 5 and shrunk to 2 x 1: each pixel takes the
  // source pixel under its centre. Only the low four bits count (0x16 is 6).
  const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 0x16};
  const IndexedImage image{pixels.data(), 3, 2, 3};
  const struct {
    int w, h;
    std::vector<uint8_t> want;
  } cases[] = {
      {7, 5, {1, 1, 2, 2, 2, 3, 3,  //
              1, 1, 2, 2, 2, 3, 3,  //
              4, 4, 5, 5, 5, 6, 6,  //
              4, 4, 5, 5, 5, 6, 6,  //
              4, 4, 5, 5, 5, 6, 6}},
      {2, 1, {4, 6}},
  };
  KittyEncoder enc(7301, false);
  std::string out;
  for (const auto& c : cases) {
    enc.encode(image, kPalette, c.w, c.h, 0, 0, out);
    std::vector<Command> transmit, deletes;
    split_frame(parse(out), transmit, deletes);
    ASSERT_FALSE(transmit.empty());
    EXPECT_EQ(transmit[0].keys.at("s"), std::to_string(c.w));
    EXPECT_EQ(transmit[0].keys.at("v"), std::to_string(c.h));
    EXPECT_EQ(check_chunks(transmit), rgb_of(c.want)) << c.w << "x" << c.h;
  }
  enc.encode(image, kPalette, 0, 5, 0, 0, out);
  EXPECT_EQ(out, "");
}

// A wire-frame on black, as the view sends it: compressed where zlib is at
// hand, and then much smaller, and the same pixels once inflated.
TEST(KittyTest, CompressedFrame) {
  const int w = 640, h = 480;
  std::vector<uint8_t> pixels(static_cast<size_t>(w * h), 0);
  for (int i = 0; i < 400; ++i) {
    pixels[static_cast<size_t>((i + 40) * w + i + 100)] = static_cast<uint8_t>(1 + i % 15);
    pixels[static_cast<size_t>(240 * w + i + 50)] = 14;
  }
  const IndexedImage image{pixels.data(), w, h, w};
  KittyEncoder enc;
  std::string out;
  enc.encode(image, kPalette, w, h, 0, 0, out);
  std::vector<Command> transmit, deletes;
  split_frame(parse(out), transmit, deletes);
  ASSERT_FALSE(transmit.empty());
  const std::vector<uint8_t> payload = check_chunks(transmit);
  const std::vector<uint8_t> rgb = rgb_of(pixels);
#if WEFT_HAVE_ZLIB
  ASSERT_TRUE(KittyEncoder::compression_available());
  ASSERT_EQ(transmit[0].keys.count("o"), 1u);
  EXPECT_EQ(transmit[0].keys.at("o"), "z");
  EXPECT_LT(out.size(), rgb.size() / 20);
  std::vector<uint8_t> inflated(rgb.size() + 1);
  uLongf size = static_cast<uLongf>(inflated.size());
  ASSERT_EQ(uncompress(inflated.data(), &size, payload.data(), static_cast<uLong>(payload.size())),
            Z_OK);
  inflated.resize(size);
  EXPECT_EQ(inflated, rgb);
#else
  EXPECT_FALSE(KittyEncoder::compression_available());
  EXPECT_EQ(transmit[0].keys.count("o"), 0u);
  EXPECT_EQ(payload, rgb);
#endif
}

}  // namespace
}  // namespace platform
