#include "image/svg.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace platform {
namespace {

void append_color(std::string& out, uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFFu));
  out += text;
}

void append_point(std::string& out, char command, int32_t x, int32_t y) {
  char text[32];  // a letter, two int32 values, a space and the end
  std::snprintf(text, sizeof text, "%c%ld %ld", command, static_cast<long>(x),
                static_cast<long>(y));
  out += text;
}

// v - 0.5, exactly: the left or top edge of the pixel whose centre is v.
void append_half_less(std::string& out, int32_t v) {
  const int64_t whole = v;
  char text[32];
  if (whole >= 1) {
    std::snprintf(text, sizeof text, "%lld.5", static_cast<long long>(whole - 1));
  } else {
    std::snprintf(text, sizeof text, "-%lld.5", static_cast<long long>(-whole));
  }
  out += text;
}

}  // namespace

std::string svg_document(int width, int height, const std::vector<LineSegment>& segments,
                         const Palette16& palette) {
  std::string out;
  char text[160];
  std::snprintf(text, sizeof text,
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                "viewBox=\"0 0 %d %d\">\n",
                width, height, width, height);
  out += text;
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n";
  // Pixel (x, y) is the unit square from (x, y) to (x + 1, y + 1), so its
  // centre, where the line passes, is half a pixel further on.
  out +=
      "<g transform=\"translate(0.5 0.5)\" fill=\"none\" stroke-width=\"1\" "
      "stroke-linecap=\"square\" stroke-linejoin=\"miter\" shape-rendering=\"crispEdges\">\n";
  size_t i = 0;
  while (i < segments.size()) {
    const uint8_t color = segments[i].color & 0x0F;
    std::string path;
    std::vector<size_t> points;
    int32_t pen_x = 0, pen_y = 0;
    for (; i < segments.size() && (segments[i].color & 0x0F) == color; ++i) {
      const LineSegment& s = segments[i];
      if (s.x1 == s.x2 && s.y1 == s.y2) {
        points.push_back(i);
        continue;
      }
      if (path.empty() || s.x1 != pen_x || s.y1 != pen_y) {
        if (!path.empty()) path += ' ';
        append_point(path, 'M', s.x1, s.y1);
      }
      path += ' ';
      append_point(path, 'L', s.x2, s.y2);
      pen_x = s.x2;
      pen_y = s.y2;
    }
    if (!path.empty()) {
      out += "<path stroke=\"";
      append_color(out, palette[color]);
      out += "\" d=\"" + path + "\"/>\n";
    }
    // A line of no length is one pixel on the screen, but renderers differ
    // on whether a square cap draws anything there: a filled square each.
    for (size_t p : points) {
      out += "<rect x=\"";
      append_half_less(out, segments[p].x1);
      out += "\" y=\"";
      append_half_less(out, segments[p].y1);
      out += "\" width=\"1\" height=\"1\" fill=\"";
      append_color(out, palette[color]);
      out += "\"/>\n";
    }
  }
  out += "</g>\n</svg>\n";
  return out;
}

bool write_svg(std::FILE* file, int width, int height, const std::vector<LineSegment>& segments,
               const Palette16& palette) {
  if (width < 1 || height < 1) return false;
  const std::string document = svg_document(width, height, segments, palette);
  return std::fwrite(document.data(), 1, document.size(), file) == document.size();
}

}  // namespace platform
