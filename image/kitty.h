// The kitty graphics protocol: an indexed picture sent as RGB pixels to the
// terminals that show images this way (kitty, WezTerm, Konsole, ...).
//
// A command is ESC _ G <key>=<value>,... ; <base64 payload> ESC \. Pixel
// data goes out in chunks of at most 4096 base64 bytes: the first chunk
// carries every key and m=1, the chunks in between only m=1, the last only
// m=0 (a picture that fits one chunk has no m at all). The quiet key (q=)
// of the first chunk goes on every later one as well, as the protocol
// allows: a terminal may answer the chunk that completes the picture, and an
// answer nobody asked for would arrive as input, ESC first. Every chunk but the
// last is a multiple of 4 bytes long, so each decodes on its own.
//
// Where zlib is at hand, the pixels go compressed (o=z): a wire-frame on
// black shrinks some twentyfold.
//
// Each frame is sent under the image id the previous frame did not use, then
// the previous one is deleted: the terminal always has a whole picture to
// show, so nothing flickers between frames.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "image/sixel.h"

namespace platform {

/// The most base64 bytes one chunk may carry.
constexpr size_t kKittyChunkBytes = 4096;

/// Appends the standard base64 of `size` bytes (with '=' padding).
void base64_append(const uint8_t* data, size_t size, std::string& out);

/// Appends one command `control` (keys, no m=) with `size` bytes of payload
/// in as many chunks as it takes (see above). An empty payload gives one
/// command with no payload.
void kitty_append_command(const std::string& control, const uint8_t* data, size_t size,
                          std::string& out);

/// The command that deletes image `image_id` with its placements and frees
/// its data, answering nothing.
std::string kitty_delete_command(uint32_t image_id);

/// Encodes the frames of a view. Keeps its pixel memory between frames.
class KittyEncoder {
 public:
  /// Frames use image ids `first_id` and `first_id` + 1 (> 0 both), and go
  /// compressed when `compress` is true and compression is available.
  explicit KittyEncoder(uint32_t first_id = 7301, bool compress = true)
      : first_id_(first_id), compress_(compress && compression_available()) {}

  /// Whether this build can compress frames (has zlib).
  static bool compression_available();

  /// Replaces `out` with the commands that show `image`, scaled by nearest
  /// neighbour to `out_width` x `out_height` pixels and sent as 24-bit RGB
  /// through `palette` (0xRRGGBB by index), at the cursor over `cols` x
  /// `rows` cells (0: the terminal's size for the pixels), leaving the cursor
  /// where it is, answering nothing (compressed if so made); then the command that deletes the
  /// previous frame, if any. An empty size gives an empty `out`.
  void encode(const IndexedImage& image, const std::array<uint32_t, 16>& palette, int out_width,
              int out_height, int cols, int rows, std::string& out);

  /// The commands that remove what the frames showed (empty when no frame
  /// has been sent); afterwards the next frame starts afresh.
  std::string clear();

  /// The image id of the last frame sent (0: none).
  uint32_t shown_id() const { return shown_id_; }

 private:
  uint32_t first_id_;
  bool compress_;
  uint32_t shown_id_ = 0;
  std::vector<int> columns_;  // output column -> source column
  std::vector<uint8_t> rgb_;
  std::vector<uint8_t> packed_;  // rgb_ compressed
  std::string control_;
};

}  // namespace platform
