#include "image/svg.h"

#include <cmath>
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

// The opening of every document: the size, the black ground and the group
// whose strokes cover the pixels a framebuffer would light.
void append_opening(std::string& out, int width, int height) {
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
}

// A coordinate to 1/1000 of a pixel, without trailing zeros ("12", "12.5",
// "-0.125"). Values are screen coordinates, well within +-1e9.
void append_fixed(std::string& out, double v) {
  const long long thousandths = std::llround(v * 1000.0);
  const unsigned long long magnitude = thousandths < 0
                                           ? 0ULL - static_cast<unsigned long long>(thousandths)
                                           : static_cast<unsigned long long>(thousandths);
  char text[40];
  int n = std::snprintf(text, sizeof text, "%s%llu", thousandths < 0 ? "-" : "", magnitude / 1000);
  unsigned fraction = static_cast<unsigned>(magnitude % 1000);
  if (fraction != 0) {
    char digits[8];
    std::snprintf(digits, sizeof digits, ".%03u", fraction);
    size_t length = 4;
    while (digits[length - 1] == '0') --length;
    digits[length] = '\0';
    std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%s", digits);
  }
  out += text;
}

}  // namespace

std::string svg_document(int width, int height, const std::vector<LinePiece>& pieces,
                         const Palette16& palette) {
  std::string out;
  append_opening(out, width, height);
  // The groups: (faint, colour) in the order they first come, faint first.
  std::vector<int> order;
  bool seen[32] = {};
  for (int faint = 1; faint >= 0; --faint) {
    for (const LinePiece& p : pieces) {
      const int group = (p.faint ? 16 : 0) + (p.color & 0x0F);
      if ((faint != 0) == p.faint && !seen[group]) {
        seen[group] = true;
        order.push_back(group);
      }
    }
  }
  for (int group : order) {
    const bool faint = group >= 16;
    const uint8_t color = static_cast<uint8_t>(group & 0x0F);
    std::string path;
    std::vector<const LinePiece*> dots;
    double pen_x = 0, pen_y = 0;
    for (const LinePiece& p : pieces) {
      if (p.faint != faint || (p.color & 0x0F) != color) continue;
      if (p.x1 == p.x2 && p.y1 == p.y2) {
        dots.push_back(&p);
        continue;
      }
      if (path.empty() || p.x1 != pen_x || p.y1 != pen_y) {
        if (!path.empty()) path += ' ';
        path += 'M';
        append_fixed(path, p.x1);
        path += ' ';
        append_fixed(path, p.y1);
      }
      path += " L";
      append_fixed(path, p.x2);
      path += ' ';
      append_fixed(path, p.y2);
      pen_x = p.x2;
      pen_y = p.y2;
    }
    if (!path.empty()) {
      out += "<path stroke=\"";
      append_color(out, palette[color]);
      // Dashes of one pixel need flat ends: square caps would close the gaps.
      if (faint) out += "\" stroke-dasharray=\"1 1\" stroke-linecap=\"butt";
      out += "\" d=\"" + path + "\"/>\n";
    }
    for (const LinePiece* p : dots) {
      out += "<rect x=\"";
      append_fixed(out, p->x1 - 0.5);
      out += "\" y=\"";
      append_fixed(out, p->y1 - 0.5);
      out += "\" width=\"1\" height=\"1\" fill=\"";
      append_color(out, palette[color]);
      out += "\"/>\n";
    }
  }
  out += "</g>\n</svg>\n";
  return out;
}

std::string svg_document(int width, int height, const std::vector<LineSegment>& segments,
                         const Palette16& palette) {
  std::string out;
  append_opening(out, width, height);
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
