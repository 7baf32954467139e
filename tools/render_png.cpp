// render_png: one frame of a QMZ scene, as spinvue draws it, saved as a PNG.
//
// The scene is loaded with the viewer's own loader and drawn with its own
// draw_scene into a 640 x 480 framebuffer that no driver shows (no window,
// no terminal). The PNG is indexed with the
// 16-colour palette, 4 bits a pixel, so a wire-frame picture takes a few KB.
//
//   render_png [options] SCENE OUT.png
//
// Without --angles the picture is spinvue's first frame (the scene
// unturned). Exit status: 0 written, 1 bad command line, 2 scene not
// loaded, 3 PNG not written (no partial file is left behind, and a file
// of that name is left as it was).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/decimal.h"
#include "common/numeric.h"
#include "platform/graphics.h"
#include "platform/image_png.h"
#include "viewer/animation.h"
#include "viewer/projection.h"
#include "viewer/scene_file.h"
#include "viewer/settings.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitNoScene = 2;
constexpr int kExitNoPng = 3;

constexpr double kPi = 3.14159265358979323846;

const char kUsage[] =
    "Usage: render_png [options] SCENE OUT.png\n"
    "Draws one frame of a QMZ scene as spinvue does and saves it as a PNG\n"
    "(640 x 480, the 16-colour palette, indexed).\n"
    "\n"
    "  --angles T,P,S  turn the figure by theta, phi and sigma, in degrees\n"
    "                  (default 0,0,0: the first frame, the scene unturned)\n"
    "  --size N        pixels per unit of the scaled scene (default 170)\n"
    "  --method N      0 parallel projection (default), otherwise perspective\n"
    "  --crop M        keep only the figure's bounding box plus M pixels on\n"
    "                  each side (0 to 640)\n"
    "  -h, --help      this text\n"
    "\n"
    "Exit status: 0 written, 1 bad command line, 2 scene not loaded,\n"
    "3 PNG not written.\n";

struct Options {
  const char* scene = nullptr;
  const char* output = nullptr;
  double angles_deg[3] = {0.0, 0.0, 0.0};  // theta, phi, sigma
  float size = 170.0f;
  int16_t method = 0;
  int crop_margin = -1;  // -1: no cropping
};

// A whole decimal number (the entire text), as a double. False when the text
// is not one or the value is not finite.
bool read_real(const char* text, double& value) {
  const char* end = text;
  const double v = decimal_real(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(v)) return false;
  value = v;
  return true;
}

bool read_int_in(const char* text, int low, int high, int& value) {
  double v = 0.0;
  if (!read_real(text, v) || v != std::floor(v) || v < low || v > high) return false;
  value = static_cast<int>(v);  // within low..high, so the conversion is defined
  return true;
}

// "T,P,S": three decimal numbers separated by commas.
bool read_angles(const char* text, double (&out)[3]) {
  std::string rest = text;
  for (int i = 0; i < 3; ++i) {
    const size_t comma = rest.find(',');
    const bool last = i == 2;
    if (last != (comma == std::string::npos)) return false;
    const std::string field = last ? rest : rest.substr(0, comma);
    if (!read_real(field.c_str(), out[i])) return false;
    if (!last) rest = rest.substr(comma + 1);
  }
  return true;
}

// Parses the command line. Returns -1 to go on, else the exit status.
int parse_options(int argc, char** argv, Options& o) {
  std::vector<const char*> names;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0) {
      std::fputs(kUsage, stdout);
      return kExitOk;
    }
    const bool takes_value = std::strcmp(a, "--angles") == 0 || std::strcmp(a, "--size") == 0 ||
                             std::strcmp(a, "--method") == 0 || std::strcmp(a, "--crop") == 0;
    if (takes_value) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "render_png: %s needs a value\n", a);
        return kExitUsage;
      }
      const char* v = argv[++i];
      bool ok = false;
      if (std::strcmp(a, "--angles") == 0) {
        ok = read_angles(v, o.angles_deg);
      } else if (std::strcmp(a, "--size") == 0) {
        double size = 0.0;
        ok = read_real(v, size) && size > 0.0 && size <= 100000.0;
        if (ok) o.size = to_float32(size);
      } else if (std::strcmp(a, "--method") == 0) {
        int method = 0;
        ok = read_int_in(v, -32768, 32767, method);
        if (ok) o.method = static_cast<int16_t>(method);
      } else {
        ok = read_int_in(v, 0, platform::kScreenWidth, o.crop_margin);
      }
      if (!ok) {
        std::fprintf(stderr, "render_png: bad value for %s: %s\n", a, v);
        return kExitUsage;
      }
    } else if (a[0] == '-' && a[1] != '\0') {
      std::fprintf(stderr, "render_png: unknown option %s (see --help)\n", a);
      return kExitUsage;
    } else {
      names.push_back(a);
    }
  }
  if (names.size() != 2) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  o.scene = names[0];
  o.output = names[1];
  return -1;
}

struct Box {
  int left, top, right, bottom;  // inclusive pixel bounds
};

// The smallest box holding every lit pixel, grown by `margin` and kept on
// the screen. A picture with nothing lit keeps the whole screen.
Box crop_box(const platform::Framebuffer& fb, int margin) {
  Box box{fb.width(), fb.height(), -1, -1};
  for (int y = 0; y < fb.height(); ++y) {
    for (int x = 0; x < fb.width(); ++x) {
      if (fb.at(x, y) == 0) continue;
      if (x < box.left) box.left = x;
      if (x > box.right) box.right = x;
      if (y < box.top) box.top = y;
      if (y > box.bottom) box.bottom = y;
    }
  }
  if (box.right < 0) return {0, 0, fb.getmaxx(), fb.getmaxy()};
  box.left = box.left - margin < 0 ? 0 : box.left - margin;
  box.top = box.top - margin < 0 ? 0 : box.top - margin;
  box.right = box.right + margin >= fb.width() ? fb.getmaxx() : box.right + margin;
  box.bottom = box.bottom + margin >= fb.height() ? fb.getmaxy() : box.bottom + margin;
  return box;
}

// Writes the box of the framebuffer as a 4-bit indexed PNG, through a
// temporary file: on failure no file is left and an old one is unchanged.
bool write_png(const char* path, const platform::Framebuffer& fb, const Box& box) {
  platform::IndexedImage image;
  image.pixels = fb.data() + static_cast<size_t>(box.top) * platform::kScreenWidth + box.left;
  image.width = box.right - box.left + 1;
  image.height = box.bottom - box.top + 1;
  image.stride = platform::kScreenWidth;
  return platform::save_png(path, image, platform::kPalette);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const int parsed = parse_options(argc, argv, options);
  if (parsed >= 0) return parsed;

  // The framebuffer spinvue draws into; no driver shows it.
  platform::Framebuffer fb;

  Scene scene;
  if (load_scene(scene, options.scene) == 0) {
    std::fprintf(stderr, "render_png: %s: cannot be loaded as a scene\n", options.scene);
    return kExitNoScene;
  }

  ViewState view;
  centre_on_screen(view, fb);
  view.theta_angle = to_float32(options.angles_deg[0] * kPi / 180.0);
  view.phi_angle = to_float32(options.angles_deg[1] * kPi / 180.0);
  view.sigma_angle = to_float32(options.angles_deg[2] * kPi / 180.0);
  update_sines(view);

  PerspectiveView perspective;
  if (options.method != 0) setup_perspective(perspective);
  draw_scene(scene, view, perspective, options.size, options.method, 1, fb);

  const Box box = options.crop_margin >= 0 ? crop_box(fb, options.crop_margin)
                                           : Box{0, 0, fb.getmaxx(), fb.getmaxy()};
  const bool written = write_png(options.output, fb, box);
  scene.release();
  if (!written) {
    std::fprintf(stderr, "render_png: %s: cannot be written\n", options.output);
    return kExitNoPng;
  }
  return kExitOk;
}
