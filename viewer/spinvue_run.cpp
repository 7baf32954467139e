// One run of spinvue: the command line, the settings and the scene, then
// the frame loop, steering or the export. The only file that knows all
// three; they share Viewer (viewer/viewer.h) and draw_frame().
#include "viewer/spinvue_run.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "common/numeric.h"
#include "common/text.h"
#include "os/files.h"
#include "screen/driver.h"
#include "screen/keys.h"
#include "viewer/depth_cue.h"
#include "viewer/export.h"
#include "viewer/frame.h"
#include "viewer/mesh_export.h"
#include "viewer/options.h"
#include "viewer/start_graphics.h"
#include "viewer/startup_settings.h"
#include "viewer/steer.h"

namespace {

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
    why = name_too_long_reason();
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
  return str_add_default_extension(settings.file, sizeof settings.file, ".QMZ");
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
    if (options.list_options) {
      const std::string help = viewer_options_help();
      std::fputs(help.c_str(), stdout);
      std::fflush(stdout);
    }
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
  if (options.have_view) {
    // The start view: the window and the terminal start from it, frame N of
    // an export is N turns after it, and steering's reset goes back to it.
    viewer.view.theta_angle = options.view[0];
    viewer.view.phi_angle = options.view[1];
    viewer.view.sigma_angle = options.view[2];
    update_sines(viewer.view);
  }
  const bool argument_fits = read_startup_settings(viewer.settings, argc, argv);
  // The name as given is tested, also when it is too long for its field.
  // Next to spinvue's own options, a data file name after "--" is a name,
  // whatever it looks like.
  const char* given = argument_fits ? viewer.settings.file : argv[1];
  const bool literal_name = options.strict && argc > 1 && options.literal_from <= 1;
  if (!literal_name && asks_for_usage(given)) {
    print_usage();
    return kViewerExitOk;
  }
  const char* name = viewer.settings.file;
  // "-" is standard input, and gets no extension.
  const bool name_fits =
      argument_fits && (std::strcmp(name, "-") == 0 || complete_data_file_name(viewer.settings));

  if (options.writes_files()) {
    // No screen: the picture (or the mesh) goes to files only.
    std::string what, why;
    if (!load_data_file(viewer, name_fits, given, name, what, why)) {
      say_why(what, why);
      return kViewerExitNoScene;
    }
    if (!options.mesh.empty()) {
      const int written = write_scene_mesh(viewer.scene, options.mesh);
      if (written != kViewerExitOk || !options.exporting()) {
        viewer.scene.release();
        return written;
      }
    }
    if (viewer.settings.method != 0) setup_perspective(viewer.perspective);
    if (viewer.hidden.mode != HiddenMode::kOff) viewer.hidden.prepare(viewer.scene);
    const int status = run_export(viewer, options);
    viewer.scene.release();
    return status;
  }

  platform::GraphicsRequest request;
  request.terminal = options.painter;
  const platform::GraphicsStart graphics = platform::start_graphics(driver, request);
  if (!graphics) {
    say_why("cannot show the picture", graphics.reason);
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
