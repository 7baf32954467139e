// Export without a screen: --png, --svg and --gif write what the window
// would show, into files, with no display and no terminal.
//
// Frame N is the picture the window shows after N turns of the tumble with
// the same seed and settings; frame 0 is the first. A picture of W x H
// pixels has its centre where the window's would be on a screen of that
// size ((W - 1) / 2, (H - 1) / 2), and the figure scaled by
// min(W / 640, H / 480): at 640 x 480 the picture is the window's, pixel for
// pixel; at another size the figure fills it as it fills the window,
// without being stretched.
#pragma once

#include <cstdint>
#include <functional>

#include "image/gif.h"
#include "viewer/options.h"
#include "viewer/viewer.h"

/// The figure's scale (pixels per unit) in a picture of `width` x `height`:
/// `size` x min(width / 640, height / 480), rounded once to a float.
float export_size(float size, int width, int height);

/// Turns `viewer` on by `turns` turns of the tumble (turn_view()), as the
/// frame loop does between frames.
void advance_frames(Viewer& viewer, int32_t turns);

/// Draws `count` frames from the viewer's present turn into `gif` (begun at
/// the size of viewer.screen), as the frame loop shows them: draw, hand the
/// picture over, erase, turn; `frames_done` (when set) is told the number
/// of frames added so far after each one. False when a frame could not be
/// added.
bool add_gif_frames(Viewer& viewer, int32_t count, platform::GifWriter& gif,
                    const std::function<void(int32_t)>& frames_done = nullptr);

/// The export the options ask for, from a viewer whose settings are read,
/// whose scene is loaded (and perspective set up) and whose random sequence
/// is seeded: the PNG, then the SVG, then the GIF, then the page (--html,
/// viewer/html_page.h), each through a temporary file renamed into place,
/// or written to standard output when its name is "-". Returns
/// kViewerExitOk, or kViewerExitNoPicture after one line on standard error
/// ("spinvue: FILE: cannot be written: reason") when a file could not be
/// written; no partial file is left, and a file of that name keeps its old
/// contents. Standard output is refused, before anything is written, when
/// it is a terminal or was closed at the start. While a GIF of many frames
/// is written, a progress line shows on standard error when that is a
/// terminal (not with --quiet; see export_progress.h).
int run_export(Viewer& viewer, const ViewerOptions& options);
