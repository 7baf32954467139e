// Vector output of a wire-frame: the lines a frame is drawn with, collected
// through a LineSink and written as an SVG document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/line_sink.h"
#include "image/indexed_image.h"

namespace platform {

struct LineSegment {
  int32_t x1, y1, x2, y2;  // screen coordinates
  uint8_t color;           // 0..15
};

/// Keeps every line drawn into it, in order.
class SvgLines : public LineSink {
 public:
  void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t color) override {
    segments_.push_back({x1, y1, x2, y2, color});
  }
  const std::vector<LineSegment>& segments() const { return segments_; }
  void clear() { segments_.clear(); }

 private:
  std::vector<LineSegment> segments_;
};

/// An SVG document of `width` x `height` pixels (the viewBox too): a black
/// rectangle, then the segments as stroked paths, one <path> for each run
/// of consecutive segments of one colour, so that where lines cross the one
/// drawn later is on top, as on the screen. A segment that starts where the
/// one before it ended continues its subpath. Strokes are 1 pixel wide with
/// square caps, shifted by half a pixel, so that a horizontal or vertical
/// line covers exactly the pixels a framebuffer would light; crispEdges asks
/// the renderer not to blur them. A segment of no length (one pixel) is a
/// 1 x 1 filled square after its run's path. Colours come from `palette`
/// (low four bits of each colour index).
std::string svg_document(int width, int height, const std::vector<LineSegment>& segments,
                         const Palette16& palette);

/// A piece of a line cut where something hides it: end points in screen
/// coordinates at any sub-pixel place (x right, y down, pixel centres at
/// whole numbers), its colour (0..15), and whether it is drawn faint
/// (dotted: one pixel on, one off).
struct LinePiece {
  double x1, y1, x2, y2;
  uint8_t color;
  bool faint;
};

/// An SVG document as svg_document() makes, from pieces: one <path> per
/// colour, the faint ones (dashed 1 on, 1 off) first and the others over
/// them, each colour in the order of its first piece. A piece that starts
/// where the one before it in its path ended continues its subpath.
/// Coordinates are written to 1/1000 of a pixel. A piece of no length is a
/// 1 x 1 filled square, as there.
std::string svg_document(int width, int height, const std::vector<LinePiece>& pieces,
                         const Palette16& palette);

/// Writes svg_document() to `file`, which stays open. False on a size below
/// 1 or a write failure.
bool write_svg(std::FILE* file, int width, int height, const std::vector<LineSegment>& segments,
               const Palette16& palette);

}  // namespace platform
