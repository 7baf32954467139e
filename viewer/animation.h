// spinvue's start-up and frame loop.
#pragma once

#include <cstdint>

#include "common/random.h"
#include "platform/graphics.h"
#include "viewer/hidden_lines.h"
#include "viewer/projection.h"
#include "viewer/scene_file.h"
#include "viewer/settings.h"

/// Everything one run of the viewer keeps for its whole length. run_viewer()
/// makes a fresh one per run, so that tests can run the viewer many times in
/// one process.
struct Viewer {
  ViewerSettings settings;
  ViewState view;
  Scene scene;
  PerspectiveView perspective;
  platform::Framebuffer screen;  ///< the picture the frame loop draws into
  RandomSequence random;         ///< the random turns, one value per angle a frame
  bool depth_cue = false;        ///< --depth-cue: near lines bright, far lines dark
  /// --hidden: the mode, the scene's faces and the depth buffer. Drawing
  /// works in its buffers (hence mutable: they hold no state between frames
  /// that a drawing depends on, only room kept to spare allocations).
  mutable HiddenLineState hidden;
  /// The points' screen places of the last drawing; its erase draws from
  /// them again, the view being unchanged in between.
  ProjectedScene projected;
};

/// Exit statuses of a run. A classic command line gets no message on any of
/// these paths; a bad option, and an export that cannot load its scene or
/// write its file, get one line on standard error.
enum ViewerExit : int {
  kViewerExitOk = 0,              ///< normal end, or the usage text was shown
  kViewerExitNoScene = 1,         ///< the scene could not be loaded
  kViewerExitNoGraphics = 2,      ///< graphics could not start
  kViewerExitBadCommandLine = 3,  ///< an option without its value, or a bad value
  kViewerExitNoPicture = 4,       ///< an exported picture, or standard output, could not be written
};

/// Writes the usage text to standard output.
void print_usage();

/// Writes the options, one a line with what each does, to standard output
/// (--help writes them after the usage text).
void print_options();

/// The random number of angle steps for one frame, from the limit `lim` and a
/// random value `r` (0..32767): (lim + 1, wrapped to 16 bits) x r / 32768 in
/// 32-bit arithmetic, truncated toward zero. 0..lim for lim >= 0; lim + 2..0
/// below -1; -r for 32767.
int16_t random_angle_step(int16_t lim, int16_t r);

/// `angle` + k x `step` (radians), worked out in double and stored as a
/// 32-bit float. The angle is never reduced, except that a sum beyond the
/// float range is brought back into one turn, and a sum that is no number at
/// all (an infinite step) leaves the angle as it was: the sines and cosines
/// always stay numbers.
float advance_angle(float angle, int16_t k, float step);

/// Recomputes the six sines and cosines from the three angles.
void update_sines(ViewState& view);

/// The turn between two frames: three random angle steps (lim1 with phi,
/// lim2 with theta, lim3 with sigma, drawn in that order from the viewer's
/// random sequence), then the new sines and cosines.
void turn_view(Viewer& viewer);

/// Draws the figure at the viewer's present turn into `sink` as the frame
/// loop draws it: mode 1 in the steps' colours (depth-cued when
/// viewer.depth_cue is set), mode 0 in colour 0. Into a framebuffer, with
/// hidden lines when viewer.hidden is active; a mode 0 then erases the
/// lines of the mode 1 before it whole.
void draw_frame(const Viewer& viewer, int16_t mode, platform::LineSink& sink);
void draw_frame(const Viewer& viewer, int16_t mode, platform::Framebuffer& screen);

/// One frame: draw into viewer.screen, show it on `driver` for a pause of
/// `delay` ms, erase, turn by three random steps, then look at the keyboard
/// once (an ordinary key freezes the picture until the next key). False when
/// the run ends (ESC or an extended key).
bool run_frame(Viewer& viewer, platform::Driver& driver);

/// Frames until ESC or an extended key.
void run_frame_loop(Viewer& viewer, platform::Driver& driver);

/// The whole run for the command line `argv` (argv[0] the program), with the
/// random generator seeded from `seed`, shown on `driver` (not owned) or,
/// when it is nullptr, on the driver platform::start_graphics() picks.
/// Returns the exit status.
int run_viewer(int argc, const char* const* argv, uint16_t seed,
               platform::Driver* driver = nullptr);

/// The same, seeded from the low 16 bits of the clock's seconds.
int run_viewer(int argc, const char* const* argv);
