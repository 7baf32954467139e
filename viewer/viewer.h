// What one run of spinvue keeps: the viewer, its exit statuses and what the
// erase of a frame needs to know about the drawing before it.
#pragma once

#include <cstdint>

#include "common/random.h"
#include "screen/driver.h"
#include "viewer/hidden_lines.h"
#include "viewer/projection.h"
#include "viewer/scene_file.h"
#include "viewer/settings.h"

/// What draw_frame() remembers of its last drawing (mode 1) for the erase
/// (mode 0) that follows it.
struct EraseState {
  /// The framebuffer was all background before the drawing, so the erase
  /// (the same lines in colour 0, nothing drawn in between) leaves it all
  /// background: clearing it gives the same pixels.
  bool drawn_on_clear_screen = false;
  /// The drawing drew at least one line, so the erase leaves the drawing
  /// colour 0.
  bool drew_a_line = false;
};

/// Everything one run of the viewer keeps for its whole length. run_viewer()
/// makes a fresh one per run, so that tests can run the viewer many times in
/// one process.
struct Viewer {
  /// The settings as read at the start; draw_frame() draws with their size
  /// and method, which the export (its picture's scale) and steering (zoom,
  /// projection) set to what they draw with.
  ViewerSettings settings;
  ViewState view;
  Scene scene;
  PerspectiveView perspective;
  platform::Framebuffer screen;  ///< the picture the frame loop draws into
  RandomSequence random;         ///< the random turns, one value per angle a frame
  bool depth_cue = false;        ///< --depth-cue: near lines bright, far lines dark
  /// The points' screen places of the last drawing; its erase draws from
  /// them again, the view being unchanged in between.
  ProjectedScene projected;
  EraseState erase;
  /// --hidden: the mode, the scene's faces (found once, when first needed)
  /// and the depth buffer, made once per picture size.
  HiddenLineState hidden;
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
