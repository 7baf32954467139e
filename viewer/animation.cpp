#include "viewer/animation.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "common/numeric.h"
#include "common/text.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/keys.h"
#include "viewer/depth_cue.h"
#include "viewer/export.h"
#include "viewer/options.h"
#include "viewer/startup_settings.h"
#include "viewer/steer.h"

namespace {

constexpr double kFullTurn = 6.283185307179586476925;  // radians

// Mode 1 draws, projecting the points for the current view; mode 0 erases
// what the last drawing drew, from the same places (the view only changes
// after an erase). The depth cue works out each line's depth as it draws.
//
// An erase directly follows its drawing (only a pause, which shows the
// screen and changes nothing, comes in between). Every pixel the erase sets
// is one the drawing set, and the erase sets them all to 0; when the screen
// was all 0 before the drawing, it is all 0 after the erase, which is what
// clearing it gives at a fraction of the cost of drawing the lines again.
void draw(Viewer& v, int16_t mode) {
  if (v.hidden.active()) {
    // The same shortcut for the erase, from the hidden drawing's record.
    ProjectedScene& record = v.hidden.projected;
    if (mode != 0) {
      const bool clear = v.screen.is_clear();
      draw_frame(v, 1, v.screen);
      record.drawn_on_clear_screen = clear;
      return;
    }
    if (record.drawn_on_clear_screen) {
      record.drawn_on_clear_screen = false;
      v.screen.clear();
      return;
    }
    draw_frame(v, 0, v.screen);
    return;
  }
  if (v.depth_cue) {
    v.projected.drawn_on_clear_screen = false;
    draw_frame(v, mode, v.screen);
    return;
  }
  if (mode != 0) {
    project_scene(v.scene, v.view, v.perspective, v.settings.size, v.settings.method, v.projected);
    v.projected.drawn_on_clear_screen = v.screen.is_clear();
    v.projected.drew_a_line = draw_projected(v.scene, v.projected, mode, v.screen);
    return;
  }
  if (v.projected.drawn_on_clear_screen) {
    v.projected.drawn_on_clear_screen = false;
    v.screen.clear();
    // The colour the last erased line would have left.
    if (v.projected.drew_a_line) v.screen.setcolor(0);
    return;
  }
  draw_projected(v.scene, v.projected, mode, v.screen);
}

// The one line on standard error that says why the run ends early.
void say_why(const std::string& what, const std::string& reason) {
  const std::string line = "spinvue: " + what + ": " + reason + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

// Loads the data file `name` into viewer.scene. False when the name did not
// fit its field (`name_fits` false; `given` is the name as given) or the
// scene was refused; `what` and `why` then say so, for say_why().
bool load_data_file(Viewer& viewer, bool name_fits, const char* given, const char* name,
                    std::string& what, std::string& why) {
  if (!name_fits) {
    what = given;
    why = "the name is too long (at most 199 characters with its extension)";
    return false;
  }
  SceneLoad outcome;
  if (load_scene(viewer.scene, name, &outcome) != 0) return true;
  what = platform::resolve_case_blind(name);
  why = describe_refusal(outcome);
  return false;
}

// The data file name gets ".QMZ" when it holds no dot. False when the name
// and the extension do not fit the 200-byte field together.
bool complete_data_file_name(ViewerSettings& settings) {
  char* name = settings.file;
  if (str_find_char('.', name) >= 0) return true;
  static const char kExtension[] = ".QMZ";
  const size_t length = strnlen(name, sizeof settings.file);
  if (length + sizeof kExtension > sizeof settings.file) return false;
  std::memcpy(name + length, kExtension, sizeof kExtension);
  return true;
}

// A data file name that shows the usage text instead: one with a '?'
// anywhere ("?", "/?", "-?"), or a switch, '-' and more ("-h", "--x"). A
// lone "-" is standard input; any other name, '/' or not, is a path.
bool asks_for_usage(const char* name) {
  return std::strchr(name, '?') != nullptr || (name[0] == '-' && name[1] != '\0');
}

}  // namespace

void print_usage() {
  static const char* const kUsage[] = {
      "\nSPINVUE - Displays 3D scenes with data files in QMZ format",
      "\n   (free software of the weft project, written in 2026)",
      "\n\nUsage: SPINVUE Data_File [Config_File]",
      "\n\n       Data_file: text file with the scene description in QMZ format. The",
      "\n                    default extension is .QMZ",
      "\n\n       Config_File: Optional parameter with the name of configuration text",
      "\n                    file (default = ORVELKA.CFG)",
      "\n\n       After the displaying, press ESC,  Alt-Q  ou  Ctrl-Q to quit or",
      "\n                    another key to freeze the image on screen\n",
  };
  for (const char* item : kUsage) std::fputs(item, stdout);
  std::fflush(stdout);
}

void print_options() {
  std::fputs(
      "\nOptions (anywhere on the line, values after a blank or '='):"
      "\n  --seed N          the random turns start from N"
      "\n  --steer           turn the figure with keys and the mouse"
      "\n  --depth-cue       near lines bright, far lines dark"
      "\n  --hidden          leave out the parts of lines that faces hide"
      "\n  --hidden=faint    draw them dotted in a darker colour instead"
      "\n  --terminal=WAY    auto, kitty, sixel, braille or blocks"
      "\n  --png FILE        write frame 0 (or --frame N) as a PNG"
      "\n  --svg FILE        the same frame as an SVG"
      "\n  --gif FILE        --frames N frames as an animated GIF"
      "\n  --html FILE       a web page that shows the scene tumbling"
      "\n  --frame N         the frame to export"
      "\n  --frames N        how many frames --gif writes"
      "\n  --size WxH        the exported picture's size (640x480)"
      "\n  -h                the usage text alone"
      "\n  --help            this text"
      "\n  --version         the version\n",
      stdout);
  std::fflush(stdout);
}

void draw_frame(const Viewer& v, int16_t mode, platform::LineSink& sink) {
  if (v.depth_cue) {
    draw_scene_depth_cued(v.scene, v.view, v.perspective, v.settings.size, v.settings.method, mode,
                          sink);
  } else {
    draw_scene(v.scene, v.view, v.perspective, v.settings.size, v.settings.method, mode, sink);
  }
}

void draw_frame(const Viewer& v, int16_t mode, platform::Framebuffer& screen) {
  if (v.hidden.active()) {
    draw_scene_hidden(v.hidden, v.scene, v.view, v.perspective, v.settings.size, v.settings.method,
                      v.depth_cue, mode, screen);
    return;
  }
  draw_frame(v, mode, static_cast<platform::LineSink&>(screen));
}

int16_t random_angle_step(int16_t lim, int16_t r) {
  const int32_t range = low16(static_cast<int32_t>(lim) + 1);  // 32767 wraps to -32768
  // |range| <= 32768 and 0 <= r <= 32767: the product fits in 32 bits and
  // the quotient in 16.
  return static_cast<int16_t>(range * static_cast<int32_t>(r) / 32768);
}

float advance_angle(float angle, int16_t k, float step) {
  const double sum = static_cast<double>(k) * step + angle;
  const float stored = to_float32(sum);
  if (std::isfinite(stored)) return stored;
  if (std::isfinite(sum)) return to_float32(std::fmod(sum, kFullTurn));
  return angle;
}

void update_sines(ViewState& view) {
  view.cos_theta = to_float32(std::cos(static_cast<double>(view.theta_angle)));
  view.sin_theta = to_float32(std::sin(static_cast<double>(view.theta_angle)));
  view.cos_phi = to_float32(std::cos(static_cast<double>(view.phi_angle)));
  view.sin_phi = to_float32(std::sin(static_cast<double>(view.phi_angle)));
  view.cos_sigma = to_float32(std::cos(static_cast<double>(view.sigma_angle)));
  view.sin_sigma = to_float32(std::sin(static_cast<double>(view.sigma_angle)));
}

void turn_view(Viewer& viewer) {
  const ViewerSettings& s = viewer.settings;
  ViewState& view = viewer.view;
  // lim1 goes with phi and lim2 with theta; the draws come in this order.
  int16_t k = random_angle_step(s.lim1, viewer.random.next());
  view.phi_angle = advance_angle(view.phi_angle, k, s.phi);
  k = random_angle_step(s.lim2, viewer.random.next());
  view.theta_angle = advance_angle(view.theta_angle, k, s.theta);
  k = random_angle_step(s.lim3, viewer.random.next());
  view.sigma_angle = advance_angle(view.sigma_angle, k, s.sigma);
  update_sines(view);
}

bool run_frame(Viewer& viewer, platform::Driver& driver) {
  draw(viewer, 1);
  // A negative delay d waits 65536 + d ms.
  driver.pause(static_cast<uint16_t>(viewer.settings.delay), viewer.screen);
  draw(viewer, 0);

  // The angles change only between an erase and the next drawing.
  turn_view(viewer);

  if (!driver.key_waiting()) return true;
  // ESC, Ctrl-Q or an extended key ends the run; any other key freezes the
  // picture, one step further on, until the next key.
  int key = driver.read_key(viewer.screen);
  if (!platform::ends_the_run(key)) {
    draw(viewer, 1);
    key = driver.read_key(viewer.screen);
  }
  return !platform::ends_the_run(key);
}

void run_frame_loop(Viewer& viewer, platform::Driver& driver) {
  while (run_frame(viewer, driver)) {}
}

int run_viewer(int argc_given, const char* const* argv_given, uint16_t seed,
               platform::Driver* driver) {
  ViewerOptions options;
  std::string error;
  if (!parse_viewer_options(argc_given, argv_given, options, error)) {
    std::fprintf(stderr, "spinvue: %s\n", error.c_str());
    return kViewerExitBadCommandLine;
  }
  if (options.help) {
    print_usage();
    if (options.help_options) print_options();
    return kViewerExitOk;
  }
  if (options.version) {
    std::printf("spinvue %s\n", WEFT_VERSION);
    std::fflush(stdout);
    return kViewerExitOk;
  }
  // From here on, the classic command line: data file, settings file.
  const int argc = static_cast<int>(options.classic.size());
  options.classic.push_back(nullptr);
  const char* const* argv = options.classic.data();

  Viewer viewer;
  viewer.random.seed(options.have_seed ? options.seed : seed);
  viewer.depth_cue = options.depth_cue;
  viewer.hidden.mode = options.hidden;
  const bool argument_fits = read_startup_settings(viewer.settings, argc, argv);
  // The name as given is tested, also when it is too long for its field.
  const char* given = argument_fits ? viewer.settings.file : argv[1];
  if (asks_for_usage(given)) {
    print_usage();
    return kViewerExitOk;
  }
  const char* name = viewer.settings.file;
  // "-" is standard input, and gets no extension.
  const bool name_fits =
      argument_fits && (std::strcmp(name, "-") == 0 || complete_data_file_name(viewer.settings));

  if (options.exporting()) {
    // No screen: the picture goes to files only.
    std::string what, why;
    if (!load_data_file(viewer, name_fits, given, name, what, why)) {
      say_why(what, why);
      return kViewerExitNoScene;
    }
    if (viewer.settings.method != 0) setup_perspective(viewer.perspective);
    if (viewer.hidden.mode != HiddenMode::kOff) viewer.hidden.prepare(viewer.scene);
    const int status = run_export(viewer, options);
    viewer.scene.release();
    return status;
  }

  platform::GraphicsRequest request;  // --terminal was checked by the option parser
  platform::parse_painter_choice(options.terminal, request.terminal);
  const platform::GraphicsStart graphics = platform::start_graphics(driver, request);
  if (!graphics) {
    std::string reason = graphics.reason;
    if (reason.compare(0, 6, "none: ") == 0) reason.erase(0, 6);
    say_why("cannot show the picture", reason);
    return kViewerExitNoGraphics;
  }
  centre_on_screen(viewer.view, viewer.screen);

  // A name too long for its field ends the run as a file that cannot be
  // loaded does. The reason is told once the screen is given back.
  std::string what, why;
  if (!load_data_file(viewer, name_fits, given, name, what, why)) {
    graphics.driver->stop();
    say_why(what, why);
    return kViewerExitNoScene;
  }
  if (viewer.settings.method != 0) setup_perspective(viewer.perspective);
  if (viewer.hidden.mode != HiddenMode::kOff) viewer.hidden.prepare(viewer.scene);

  if (options.steer) {
    run_steering(viewer, *graphics.driver);
  } else {
    run_frame_loop(viewer, *graphics.driver);
  }

  viewer.scene.release();  // points first, then path
  graphics.driver->stop();
  return kViewerExitOk;
}

int run_viewer(int argc, const char* const* argv) {
  const uint16_t seconds = static_cast<uint16_t>(low16(static_cast<int64_t>(std::time(nullptr))));
  return run_viewer(argc, argv, seconds);
}
