// Steering (--steer): the user turns the figure instead of the random
// tumble.
//
// The figure spins slowly until the user acts. Arrow keys and a drag with
// the pointer turn the figure about the screen's axes; + and - and the
// wheel zoom; p switches between the parallel and the perspective
// projection; h cycles hidden lines (off, hidden, faint). Each of these but
// h stops the spin first, so that the figure stays
// where it is put; space starts the spin again (in the direction the
// figure was last turned) and stops it; r brings back the start view and
// leaves the spin running or stopped; q, ESC, Ctrl-Q and Alt-Q end the
// run. When the drawing area changes size, the figure is drawn for the new
// size: scaled by the smaller of the two ratios to 640 x 480, centred.
#pragma once

#include <cstdint>

#include "screen/driver.h"
#include "viewer/viewer.h"

/// The turn of one arrow key press: 5 degrees, in radians.
constexpr double kSteerKeyTurn = 5.0 * 3.14159265358979323846 / 180.0;
/// The turn of one pixel of a drag, in radians.
constexpr double kSteerDragTurn = 0.01;
/// The spin of one frame: 1 degree, in radians.
constexpr double kSteerSpin = 3.14159265358979323846 / 180.0;
/// One zoom step (a key press or a wheel notch) scales by this factor.
constexpr double kSteerZoomFactor = 1.25;
/// Zoom steps allowed from the start size: about 1/9 to 15 times.
constexpr int kSteerZoomMin = -10;
constexpr int kSteerZoomMax = 12;
/// The largest drawing area a resize is taken at, on either side.
constexpr int kSteerLargestSide = 8192;

/// The view the user steers, over the viewer it draws with. It starts from
/// the viewer's view, size and projection as they are when it is made.
class Steering {
 public:
  explicit Steering(Viewer& viewer);

  /// Applies one event; false when it ends the run. A steering event (an
  /// arrow key, a press of the pointer's button and the drag that follows,
  /// the wheel, + or -, p) stops the spin before it acts.
  bool apply(const platform::InputEvent& event);

  /// One frame's spin; nothing while frozen.
  void spin();
  /// Turns by `right` radians about the screen's vertical axis (the near
  /// side moves right for a positive angle) and then by `up` radians about
  /// the horizontal axis (the near side moves up).
  void turn(double right, double up);
  /// `steps` zoom steps in (negative: out), kept within the limits.
  void zoom(int steps);
  void toggle_projection();
  /// Hidden lines: off, then hidden, then faint, then off again.
  void cycle_hidden();
  void toggle_frozen() { frozen_ = !frozen_; }
  /// Stops the spin (a steering event takes hold of the figure).
  void hold();
  /// The start view: the angles, the zoom and the projection of the start,
  /// and the spin's direction. Whether the spin runs or stands, and the
  /// size of the drawing area, stay.
  void reset();
  /// A drawing area of `width` x `height` (each kept within 1..8192).
  void resize(int width, int height);

  bool frozen() const { return frozen_; }
  int zoom_level() const { return zoom_level_; }
  int16_t method() const { return method_; }
  /// Pixels per unit of the figure as drawn now.
  float size() const;

  /// Draws the figure on a cleared viewer.screen with draw_frame(), after
  /// setting viewer.settings' size and method to the ones steered to.
  void draw();

 private:
  void matrix_from_view();
  void view_from_matrix();

  Viewer& viewer_;
  ViewState start_view_;
  float start_size_;  // pixels per unit at zoom 0 on 640 x 480
  int16_t start_method_;
  int16_t method_;
  int zoom_level_ = 0;
  double fit_ = 1.0;  // the drawing area's scale against 640 x 480
  bool frozen_ = false;
  double spin_right_ = kSteerSpin, spin_up_ = 0.0;
  bool dragging_ = false;
  int drag_x_ = 0, drag_y_ = 0;
  // The turn as a matrix: rows depth, horizontal, vertical over x, y, z.
  double m_[3][3];
};

/// The steering loop on `driver` until the user ends it. The viewer's view,
/// settings and scene are ready, as for the frame loop.
void run_steering(Viewer& viewer, platform::Driver& driver);
