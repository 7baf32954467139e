// spinvue's command line: the options that go beyond the classic
// "SPINVUE [Data_File [Config_File]]", and the classic arguments themselves.
//
// With no option the command line means what it always meant: the first
// argument is the data file, the second the settings file, any further ones
// are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "terminal/probe.h"
#include "viewer/hidden_lines.h"

/// What the command line asked for. Every field keeps its default when its
/// option is not given, so that a classic command line runs as it does without
/// options.
struct ViewerOptions {
  bool help = false;          ///< --help, -h: the usage text
  bool list_options = false;  ///< --help: the options after the usage text
  bool version = false;       ///< --version: one line with the version

  bool have_seed = false;  ///< --seed N: the random turns start from N
  uint32_t seed = 0;

  bool quiet = false;      ///< -q, --quiet: no progress line during a long export
  bool steer = false;      ///< --steer: the user turns the figure
  bool depth_cue = false;  ///< --depth-cue: near lines bright, far lines dark
  /// --hidden: the parts of lines that faces hide are left out;
  /// --hidden=faint: they are drawn faint.
  HiddenMode hidden = HiddenMode::kOff;

  /// --view THETA,PHI,SIGMA: the start angles, given in degrees, held in
  /// radians as the view holds them (theta, phi, sigma).
  bool have_view = false;
  float view[3] = {0.0f, 0.0f, 0.0f};

  /// --terminal=auto|kitty|sixel|braille|blocks: how the terminal view paints.
  platform::PainterChoice painter = platform::PainterChoice::kAuto;

  // Export without a screen ("" when not asked for).
  std::string png;          ///< --png FILE
  std::string gif;          ///< --gif FILE
  std::string svg;          ///< --svg FILE
  std::string html;         ///< --html FILE: a page that shows the scene tumbling
  std::string mesh;         ///< --mesh FILE (.obj, .stl or .ply): the scene's faces
  int32_t frame = 0;        ///< --frame N: the frame --png and --svg write, the first of --gif
  bool have_frame = false;  ///< --frame given
  int32_t frames = 0;       ///< --frames N: how many frames --gif writes (needed with --gif)
  bool have_size = false;   ///< --size WxH given
  int32_t width = 640;      ///< --size W (pixels)
  int32_t height = 480;     ///< --size H (pixels)

  /// The classic arguments in order: the program's name, then the data file
  /// and the settings file when given (and whatever followed them).
  std::vector<const char*> classic;
  /// The index in `classic` of the first argument that came after "--"
  /// (SIZE_MAX when there was none).
  size_t literal_from = SIZE_MAX;
  /// An option beyond the classic command line was given (any but -h,
  /// --help and --version): an unknown option is then refused, and a name
  /// after "--" is a name, never a request for the usage text.
  bool strict = false;

  /// A picture is asked for (--frame and --size go with these).
  bool exporting_pictures() const { return !png.empty() || !gif.empty() || !svg.empty(); }
  bool exporting() const { return exporting_pictures() || !html.empty(); }
  /// Files only, no screen: an export or a mesh.
  bool writes_files() const { return exporting() || !mesh.empty(); }
};

/// Reads `argv` (argv[0] the program). Options may stand before, between or
/// after the classic arguments; "--" ends them, and a lone "-" is an
/// argument (the scene from standard input). False with a one-line `error`
/// (without the program's name) when an option that takes a value lacks it,
/// its value is not valid, or it needs another option that is not given:
/// --gif needs --frames and --frames needs --gif; --frame and --size need an
/// export (--png, --gif or --svg); only one export may name "-" (standard
/// output). Also false when a word that looks like an option (a '-' and
/// more, before "--") is none of spinvue's and an option beyond the classic
/// command line is given (`strict`); without one, such a word is a classic
/// argument, as it always was.
bool parse_viewer_options(int argc, const char* const* argv, ViewerOptions& options,
                          std::string& error);

/// Limits of the options' values.
constexpr uint32_t kMaxExportSide = 8192;     ///< --size: each side 1..8192 pixels
constexpr uint32_t kMaxExportFrame = 100000;  ///< --frame 0..100000, --frames 1..100000

/// The options part of --help, one line an option from the option table,
/// written after the usage text.
std::string viewer_options_help();
