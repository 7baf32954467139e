#include "viewer/export.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <unistd.h>

#include "common/numeric.h"
#include "common/pc_text.h"
#include "image/png.h"
#include "image/svg.h"
#include "os/atomic_file.h"
#include "os/files.h"
#include "os/std_streams.h"
#include "viewer/export_progress.h"
#include "viewer/frame.h"
#include "viewer/html_page.h"

namespace {

platform::IndexedImage image_of(const platform::Framebuffer& fb) {
  return platform::IndexedImage{fb.data(), fb.width(), fb.height(),
                                static_cast<size_t>(fb.width())};
}

// "-" names standard output, as everywhere on the command line.
bool is_standard_output(const std::string& path) { return path == "-"; }

void tell_not_written(const std::string& what, const std::string& reason) {
  std::fprintf(stderr, "spinvue: %s: cannot be written: %s\n", what.c_str(), reason.c_str());
}

// Writes with `write` straight to standard output. False after one line on
// standard error when that failed.
bool write_standard_output(const std::function<bool(std::FILE*)>& write) {
  errno = 0;
  bool written = write(stdout);
  int error = errno;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    if (written) error = errno;
    written = false;
  }
  if (written) return true;
  platform::note_standard_output_error(error != 0 ? error : EIO);
  tell_not_written("standard output",
                   error != 0 ? std::strerror(error) : "the picture could not be encoded");
  return false;
}

// Writes the file `path` with `write` through a temporary file ("-":
// standard output). False after one line on standard error when it could
// not be opened, written or put in place; nothing is then left behind.
bool write_file(const std::string& path, const std::function<bool(std::FILE*)>& write) {
  if (is_standard_output(path)) return write_standard_output(write);
  const platform::SafeWrite done = platform::write_file_safely(path, write);
  if (done) return true;
  std::string reason;
  using Outcome = platform::SafeWrite::Outcome;
  if (done.outcome == Outcome::kRefused) {
    reason = done.refusal;
  } else if (done.error != 0) {
    reason = std::strerror(done.error);
  } else {
    reason = "the picture could not be encoded";
  }
  tell_not_written(path, reason);
  return false;
}

// Whether standard output can take what the options send there; false
// after one line on standard error. A picture is no text for a terminal,
// and a standard output closed at the start is /dev/null now.
bool standard_output_usable(const ViewerOptions& options) {
  const bool wanted = is_standard_output(options.png) || is_standard_output(options.gif) ||
                      is_standard_output(options.svg) || is_standard_output(options.html);
  if (!wanted) return true;
  if (platform::standard_stream_was_closed(STDOUT_FILENO)) {
    tell_not_written("standard output",
                     std::string(std::strerror(EBADF)) + "; it was closed when spinvue started");
    return false;
  }
  if (isatty(STDOUT_FILENO)) {
    tell_not_written("standard output", "it is a terminal; redirect it to a file or a pipe");
    return false;
  }
  return true;
}

// The name a progress line gives the file: its last part.
std::string short_name(const std::string& path) {
  if (is_standard_output(path)) return "standard output";
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos || slash + 1 == path.size() ? path : path.substr(slash + 1);
}

// The scene's name as its page shows it: the file's own name, found
// case-blind as the loader found it, without its folder.
std::string page_name(const char* file) {
  if (std::strcmp(file, "-") == 0) return "standard input";
  const std::string path = platform::resolve_case_blind(file);
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

float export_size(float size, int width, int height) { return fitted_size(size, width, height); }

void advance_frames(Viewer& viewer, int32_t turns) {
  for (int32_t i = 0; i < turns; ++i) turn_view(viewer);
}

bool add_gif_frames(Viewer& viewer, int32_t count, platform::GifWriter& gif,
                    const std::function<void(int32_t)>& frames_done) {
  for (int32_t i = 0; i < count; ++i) {
    draw_frame(viewer, 1, viewer.screen);
    if (!gif.add_frame(image_of(viewer.screen))) return false;
    draw_frame(viewer, 0, viewer.screen);
    turn_view(viewer);
    if (frames_done) frames_done(i + 1);
  }
  return true;
}

int run_export(Viewer& viewer, const ViewerOptions& options) {
  // The page scales the figure to its own window: it gets the settings as
  // they are before the picture's scaling below.
  const ViewerSettings settings_in_force = viewer.settings;
  const uint32_t first_random_state = viewer.random.state();
  if (!standard_output_usable(options)) return kViewerExitNoPicture;
  viewer.screen = platform::Framebuffer(options.width, options.height);
  centre_on_screen(viewer.view, viewer.screen);
  viewer.settings.size = export_size(viewer.settings.size, options.width, options.height);
  // Each file starts from the first frame with the same random turns.
  const ViewState start_view = viewer.view;
  const RandomSequence start_random = viewer.random;
  const auto start_at = [&](int32_t frame) {
    viewer.view = start_view;
    viewer.random = start_random;
    viewer.screen.clear();
    advance_frames(viewer, frame);
  };

  if (!options.png.empty()) {
    start_at(options.frame);
    draw_frame(viewer, 1, viewer.screen);
    const bool written = write_file(options.png, [&](std::FILE* file) {
      return platform::write_png(file, image_of(viewer.screen), platform::kPalette);
    });
    if (!written) return kViewerExitNoPicture;
  }
  if (!options.svg.empty()) {
    start_at(options.frame);
    std::string document;
    if (viewer.hidden.active()) {
      // Hidden lines: each line cut where faces hide it.
      std::vector<platform::LinePiece> pieces;
      scene_pieces_hidden(viewer.hidden, viewer.scene, viewer.view, viewer.perspective,
                          viewer.settings.size, viewer.settings.method, viewer.depth_cue,
                          options.width, options.height, pieces);
      document = platform::svg_document(options.width, options.height, pieces, platform::kPalette);
    }
    platform::SvgLines lines;
    if (document.empty()) draw_frame(viewer, 1, lines);
    const bool written = write_file(options.svg, [&](std::FILE* file) {
      if (!document.empty()) {
        return std::fwrite(document.data(), 1, document.size(), file) == document.size();
      }
      return platform::write_svg(file, options.width, options.height, lines.segments(),
                                 platform::kPalette);
    });
    if (!written) return kViewerExitNoPicture;
  }
  if (!options.gif.empty()) {
    start_at(options.frame);
    // Each frame shows for the pause the window makes: a negative delay d
    // waits 65536 + d ms there too.
    const uint32_t pause_ms = static_cast<uint16_t>(viewer.settings.delay);
    // A long export tells how far it has got, on a terminal only.
    ExportProgress progress(stderr, !options.quiet && isatty(STDERR_FILENO) != 0,
                            short_name(options.gif), options.frames);
    const bool written = write_file(options.gif, [&](std::FILE* file) {
      platform::GifWriter gif;
      const bool made =
          gif.begin(file, options.width, options.height, platform::kPalette, pause_ms) &&
          add_gif_frames(viewer, options.frames, gif,
                         [&](int32_t done) { progress.frames_done(done); }) &&
          gif.finish();
      progress.finish();  // before any message about the file
      return made;
    });
    if (!written) return kViewerExitNoPicture;
  }
  if (!options.html.empty()) {
    HtmlPageContent content;
    content.scene = &viewer.scene;
    content.settings = &settings_in_force;
    content.seed = first_random_state;
    content.depth_cue = viewer.depth_cue;
    content.view[0] = start_view.theta_angle;
    content.view[1] = start_view.phi_angle;
    content.view[2] = start_view.sigma_angle;
    content.name = page_name(settings_in_force.file);
    const std::string page = html_page(content);
    const bool written = write_file(options.html, [&](std::FILE* file) {
      return std::fwrite(page.data(), 1, page.size(), file) == page.size();
    });
    if (!written) return kViewerExitNoPicture;
  }
  return kViewerExitOk;
}
