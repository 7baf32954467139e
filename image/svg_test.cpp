// The SVG writer: the document parsed back into segments and colours, and
// drawn by a real SVG renderer (rsvg-convert) to check the pixels of
// horizontal and vertical lines.
#include "image/svg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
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

struct ColouredSegment {
  int64_t x1, y1, x2, y2;
  uint32_t rgb;
  bool operator==(const ColouredSegment& o) const {
    return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2 && rgb == o.rgb;
  }
};

std::ostream& operator<<(std::ostream& out, const ColouredSegment& s) {
  char text[96];
  std::snprintf(text, sizeof text, "(%lld,%lld)-(%lld,%lld) #%06X", static_cast<long long>(s.x1),
                static_cast<long long>(s.y1), static_cast<long long>(s.x2),
                static_cast<long long>(s.y2), static_cast<unsigned>(s.rgb));
  return out << text;
}

// The value of attribute `name` in the tag that starts at `from`.
std::string attribute(const std::string& doc, size_t from, const std::string& name) {
  const size_t end = doc.find('>', from);
  const size_t at = doc.find(" " + name + "=\"", from);
  if (at == std::string::npos || at > end) return "";
  const size_t begin = at + name.size() + 3;
  return doc.substr(begin, doc.find('"', begin) - begin);
}

// The segments drawn in the group, in order: in a <path> each "L x y" is a
// segment from the pen to (x, y) and "M x y" moves the pen; a 1 x 1 <rect>
// is a segment of no length at its centre pixel. Counts both elements.
std::vector<ColouredSegment> parse_drawing(const std::string& doc, int& paths, int& rects) {
  std::vector<ColouredSegment> out;
  paths = rects = 0;
  const size_t group = doc.find("<g");
  if (group == std::string::npos) return out;
  for (size_t at = doc.find('<', group + 1); at != std::string::npos; at = doc.find('<', at + 1)) {
    const bool path = doc.compare(at, 5, "<path") == 0;
    const bool rect = doc.compare(at, 5, "<rect") == 0;
    if (!path && !rect) continue;
    const std::string colour = attribute(doc, at, path ? "stroke" : "fill");
    EXPECT_EQ(colour.size(), 7u);
    const uint32_t rgb = static_cast<uint32_t>(std::strtoul(colour.c_str() + 1, nullptr, 16));
    if (rect) {
      ++rects;
      EXPECT_EQ(attribute(doc, at, "width"), "1");
      EXPECT_EQ(attribute(doc, at, "height"), "1");
      // The group's half-pixel shift puts the square's corner at x - 0.5.
      const auto centre = [&](const char* name) {
        return static_cast<int64_t>(std::strtod(attribute(doc, at, name).c_str(), nullptr) + 0.5);
      };
      out.push_back({centre("x"), centre("y"), centre("x"), centre("y"), rgb});
      continue;
    }
    ++paths;
    const std::string d = attribute(doc, at, "d");
    const char* p = d.c_str();
    int64_t pen_x = 0, pen_y = 0;
    while (*p != '\0') {
      while (*p == ' ') ++p;
      const char command = *p++;
      char* end = nullptr;
      const int64_t x = std::strtoll(p, &end, 10);
      const int64_t y = std::strtoll(end, &end, 10);
      EXPECT_NE(end, p) << "no number after " << command << " in " << d;
      if (end == p) break;
      p = end;
      if (command == 'L') {
        out.push_back({pen_x, pen_y, x, y, rgb});
      } else {
        EXPECT_EQ(command, 'M') << d;
      }
      pen_x = x;
      pen_y = y;
    }
  }
  return out;
}

TEST(ImageSvg, TheDocumentDrawsEverySegmentInItsColourAndOrder) {
  SvgLines lines;
  LineSink& sink = lines;  // drawn into as a drawing routine would
  sink.line(10, 10, 20, 10, 12);
  sink.line(5, 5, 5, 5, 12);      // a single pixel
  sink.line(20, 10, 20, 30, 12);  // goes on from the end before the pixel
  sink.line(0, -1, 0, -1, 7);     // a run of a pixel alone
  sink.line(-7, 480, 700, -3, 2);
  sink.line(INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, 0);
  sink.line(1, 2, 3, 4, 0x1E);  // low four bits: 14
  sink.line(3, 4, 1, 2, 12);    // colour 12 again, after others
  ASSERT_EQ(lines.segments().size(), 8u);

  const std::string doc = svg_document(640, 480, lines.segments(), kPalette);
  EXPECT_EQ(doc.rfind("<?xml", 0), 0u);
  const size_t svg = doc.find("<svg");
  ASSERT_NE(svg, std::string::npos);
  EXPECT_EQ(attribute(doc, svg, "width"), "640");
  EXPECT_EQ(attribute(doc, svg, "height"), "480");
  EXPECT_EQ(attribute(doc, svg, "viewBox"), "0 0 640 480");
  const size_t rect = doc.find("<rect");
  ASSERT_NE(rect, std::string::npos);
  EXPECT_EQ(attribute(doc, rect, "fill"), "#000000");
  const size_t group = doc.find("<g");
  ASSERT_NE(group, std::string::npos);
  EXPECT_EQ(attribute(doc, group, "stroke-width"), "1");
  EXPECT_EQ(attribute(doc, group, "shape-rendering"), "crispEdges");
  EXPECT_LT(rect, group);  // the background first
  EXPECT_NE(doc.find("</svg>"), std::string::npos);

  // In the order drawn, but within a run of one colour its pixels last.
  const std::vector<ColouredSegment> expected = {
      {10, 10, 20, 10, kPalette[12]},  {20, 10, 20, 30, kPalette[12]},
      {5, 5, 5, 5, kPalette[12]},      {0, -1, 0, -1, kPalette[7]},
      {-7, 480, 700, -3, kPalette[2]}, {INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, kPalette[0]},
      {1, 2, 3, 4, kPalette[14]},      {3, 4, 1, 2, kPalette[12]}};
  int paths = 0, rects = 0;
  EXPECT_EQ(parse_drawing(doc, paths, rects), expected);
  EXPECT_EQ(paths, 5);  // 12, 2, 0, 14, 12: one path per run of a colour
  EXPECT_EQ(rects, 2);
  EXPECT_NE(doc.find("M10 10 L20 10 L20 30\""), std::string::npos) << doc;
}

// Pieces (lines cut where they are hidden): one path per colour, the faint
// ones dashed and first, sub-pixel places to a thousandth, a piece that
// goes on from the last one's end continuing its subpath.
TEST(ImageSvg, PiecesMakeOnePathPerColourFaintFirst) {
  const std::vector<LinePiece> pieces = {
      {10, 10, 20.25, 10, 12, false},     {20.25, 10, 20.25, 30, 12, false},
      {3.1234, 4, 5, 6, 4, true},         {1, 2, 3, 4, 10, false},
      {40, 40, 40.5, 40.0001, 12, false}, {7, 7, 7, 7, 10, false},
      {-2.5, 0, 8, 0, 4, true},
  };
  const std::string doc = svg_document(64, 48, pieces, kPalette);
  std::vector<std::string> paths;
  for (size_t at = doc.find("<path"); at != std::string::npos; at = doc.find("<path", at + 1)) {
    paths.push_back(doc.substr(at, doc.find("/>", at) - at));
  }
  ASSERT_EQ(paths.size(), 3u) << doc;
  EXPECT_EQ(attribute(paths[0], 0, "stroke"), "#AA0000");
  EXPECT_EQ(attribute(paths[0], 0, "stroke-dasharray"), "1 1");
  EXPECT_EQ(attribute(paths[0], 0, "d"), "M3.123 4 L5 6 M-2.5 0 L8 0");
  EXPECT_EQ(attribute(paths[1], 0, "stroke"), "#FF5555");
  EXPECT_EQ(attribute(paths[1], 0, "d"), "M10 10 L20.25 10 L20.25 30 M40 40 L40.5 40");
  EXPECT_EQ(paths[1].find("dasharray"), std::string::npos);
  EXPECT_EQ(attribute(paths[2], 0, "stroke"), "#55FF55");
  EXPECT_EQ(attribute(paths[2], 0, "d"), "M1 2 L3 4");
  // The piece of no length is a pixel's square, after its colour's path.
  const size_t dot =
      doc.find("<rect x=\"6.5\" y=\"6.5\" width=\"1\" height=\"1\" fill=\"#55FF55\"/>");
  EXPECT_NE(dot, std::string::npos) << doc;
  EXPECT_GT(dot, doc.find("M1 2 L3 4"));
}

// What a renderer makes of a document: 8-bit RGB, by way of rsvg-convert.
testing_files::DecodedPng render(const TempFolder& folder, const std::string& doc) {
  testing_files::write_file(folder.file("in.svg"), doc);
  const std::string command =
      "rsvg-convert -o '" + folder.file("out.png") + "' '" + folder.file("in.svg") + "' 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << "rsvg-convert failed (is librsvg2-bin installed?)";
  testing_files::DecodedPng png;
  EXPECT_TRUE(testing_files::decode_png(folder.file("out.png"), true, png));
  return png;
}

TEST(ImageSvg, AxisAlignedLinesCoverTheirPixelsExactlyWhenRendered) {
  constexpr int kW = 40, kH = 30;
  const std::vector<LineSegment> segments = {
      {2, 3, 30, 3, 12},     // across
      {10, 0, 10, 20, 10},   // down, over the first where they cross
      {25, 25, 5, 25, 14},   // right to left
      {-5, 28, 50, 28, 9},   // beyond both sides
      {35, 10, 35, 10, 15},  // a single pixel
      {0, 0, 0, 0, 11},      // the corner pixel
  };
  std::vector<uint32_t> expected(kW * kH, 0);
  for (const LineSegment& s : segments) {
    for (int y = std::min(s.y1, s.y2); y <= std::max(s.y1, s.y2); ++y) {
      for (int x = std::min(s.x1, s.x2); x <= std::max(s.x1, s.x2); ++x) {
        if (x >= 0 && x < kW && y >= 0 && y < kH) {
          expected[static_cast<size_t>(y * kW + x)] = kPalette[s.color];
        }
      }
    }
  }
  TempFolder folder;
  const testing_files::DecodedPng png = render(folder, svg_document(kW, kH, segments, kPalette));
  ASSERT_EQ(png.width, kW);
  ASSERT_EQ(png.height, kH);
  int wrong = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const uint32_t want = expected[static_cast<size_t>(y * kW + x)];
      if (png.rgb(x, y) != want && ++wrong <= 8) {
        ADD_FAILURE() << "pixel " << x << "," << y << std::hex << ": " << png.rgb(x, y) << " for "
                      << want;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(ImageSvg, SavedFileIsTheDocumentAndBadSizesAreRefused) {
  TempFolder folder;
  const std::vector<LineSegment> segments = {{1, 1, 8, 1, 4}};
  const auto save = [&](const std::string& path, int width, int height) {
    return bool(write_file_safely(
        path, [&](std::FILE* file) { return write_svg(file, width, height, segments, kPalette); }));
  };
  ASSERT_TRUE(save(folder.file("f.svg"), 10, 10));
  EXPECT_EQ(testing_files::read_file(folder.file("f.svg")),
            svg_document(10, 10, segments, kPalette));
  EXPECT_FALSE(save(folder.file("g.svg"), 0, 10));
  EXPECT_FALSE(save(folder.file("g.svg"), 10, -1));
  EXPECT_EQ(folder.names(), std::set<std::string>{"f.svg"});
}

}  // namespace
}  // namespace platform
