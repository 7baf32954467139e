/*
 * Turns coloured line segments into an SVG document on a black background and writes it through
 * open_replacing(), so a failed save leaves the target as it was. Consecutive segments whose low
 * four colour bits match share one path element. Within a path, a segment that starts where the
 * previous one ended adds only an L, while a gap starts a new M.
 */
#include "platform/image_svg.h"

#include <cstdio>
#include <memory>

#include "platform/image_output.h"

namespace platform {
namespace {

void append_color(std::string& out, uint32_t rgb) {
  char text[8];
  // Masking to 24 bits keeps the text to '#' plus six hex digits plus the terminator, so 8 bytes
  // always suffice. For example, 0xAA5500 gives "#AA5500".
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFFu));
  out += text;
}

void append_point(std::string& out, char command, int32_t x, int32_t y) {
  char text[32];  // a letter, two int32 values, a space and the end
  // For example, 'L', 639 and 50 give "L639 50".
  std::snprintf(text, sizeof text, "%c%ld %ld", command, static_cast<long>(x), static_cast<long>(y));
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
    // The colour is masked to four bits, so segments with colours 20 and 4 fall into one path.
    const uint8_t color = segments[i].color & 0x0F;
    out += "<path stroke=\"";
    append_color(out, palette[color]);
    out += "\" d=\"";
    bool first = true;
    int32_t pen_x = 0, pen_y = 0;
    // This loop advances the same i as the outer loop, so each segment is written once and a run
    // ends at the first colour change.
    for (; i < segments.size() && (segments[i].color & 0x0F) == color; ++i) {
      const LineSegment& s = segments[i];
      // For example, (0,0)-(5,0) then (5,0)-(5,5) give "M0 0 L5 0 L5 5", while a segment starting
      // elsewhere adds " M" before its L.
      if (first || s.x1 != pen_x || s.y1 != pen_y) {
        if (!first) out += ' ';
        append_point(out, 'M', s.x1, s.y1);
      }
      out += ' ';
      append_point(out, 'L', s.x2, s.y2);
      pen_x = s.x2;
      pen_y = s.y2;
      first = false;
    }
    out += "\"/>\n";
  }
  out += "</g>\n</svg>\n";
  return out;
}

bool save_svg(const std::string& path, int width, int height,
              const std::vector<LineSegment>& segments, const Palette16& palette) {
  // A zero or negative size is refused before any temporary file is created.
  if (width < 1 || height < 1) return false;
  const std::string document = svg_document(width, height, segments, palette);
  std::unique_ptr<ReplacingFile> out = open_replacing(path);
  // commit() runs only after the whole document is written. If the write falls short, the
  // ReplacingFile's destructor discards the temporary file.
  return out != nullptr &&
         std::fwrite(document.data(), 1, document.size(), out->stream()) == document.size() &&
         out->commit();
}

}  // namespace platform
