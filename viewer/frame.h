// The frame loop: the turn between frames and the one drawing every way of
// showing the figure (window, terminal, steering, every export) goes
// through.
#pragma once

#include <cstdint>

#include "common/line_sink.h"
#include "screen/driver.h"
#include "viewer/projection.h"
#include "viewer/viewer.h"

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

/// The one drawing of the figure at the viewer's present turn, with
/// viewer.settings' size and method. Mode 1 projects the points (kept in
/// viewer.projected) and draws the path in the steps' colours, depth-cued
/// when viewer.depth_cue is set; mode 0 erases that drawing (the view
/// unchanged since): the same lines in colour 0, drawn from the kept places.
///
/// Into a framebuffer, an erase after a drawing made on an all-background
/// framebuffer clears it instead (the same pixels, and the drawing colour
/// the last erased line would leave); viewer.erase keeps what that needs.
void draw_frame(Viewer& viewer, int16_t mode, platform::Framebuffer& screen);
/// The same into any other sink (no clearing shortcut).
void draw_frame(Viewer& viewer, int16_t mode, platform::LineSink& sink);

/// One frame: draw into viewer.screen, show it on `driver` for a pause of
/// `delay` ms, erase, turn by three random steps, then look at the keyboard
/// once (an ordinary key freezes the picture until the next key). False when
/// the run ends (ESC or an extended key).
bool run_frame(Viewer& viewer, platform::Driver& driver);

/// `size` (the figure's scale on 640 x 480) for a picture of `width` x
/// `height`: times min(width / 640, height / 480), in double, stored as a
/// 32-bit float. The figure then fills the picture as it fills 640 x 480,
/// centred (centre_on_screen()) and never stretched.
float fitted_size(float size, int width, int height);

/// The largest side fit_to_driver() draws at.
constexpr int kLargestPictureSide = 8192;

/// Makes viewer.screen the size the driver shows pixel for pixel
/// (Driver::picture_size(), each side 1..kLargestPictureSide), when it is
/// not that already: a new, clear framebuffer, the screen centre in its
/// middle and viewer.settings.size `size` fitted to it. At 640 x 480 nothing
/// changes.
void fit_to_driver(Viewer& viewer, platform::Driver& driver, float size);

/// Frames until ESC or an extended key, each drawn at the driver's picture
/// size (fit_to_driver(), with the settings' size as it was at the start).
void run_frame_loop(Viewer& viewer, platform::Driver& driver);
