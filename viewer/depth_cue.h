// The depth cue (--depth-cue): a line in front of the figure's centre is
// drawn in the bright member of its colour's pair, a line behind it in the
// dark member, so that the front of a surface reads at a glance.
//
// The pairs of the 16-colour palette: 1/9, 2/10, 3/11, 4/12, 5/13, 6/14 and
// 7/15 (dark/bright), and dark grey 8 with light grey 7. Colour 7 belongs to
// two pairs: a line of colour 7 or 15 uses 7/15, a line of colour 8 uses 8/7.
//
// draw_scene() and draw_projected() (viewer/projection.h) draw with the cue
// when given LineColours::kDepthCued: a line is in front when the mean depth
// of its two ends (point_depth()) is above 0, the depth of the figure's
// centre; a line at the centre depth or behind it counts as behind.
#pragma once

#include <cstdint>

/// The colour a line of colour `color` (0..15) is drawn in when it lies in
/// front of the centre (`in_front`) or behind it. Colour 0 stays 0.
uint8_t depth_cued_color(uint8_t color, bool in_front);
