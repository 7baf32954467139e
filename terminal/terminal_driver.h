// The terminal driver: the framebuffer drawn in a text terminal (640 x 480 in
// cells; with images, the size of the cell area in pixels).
//
// Used when no display can be opened but standard input and output are a
// terminal (a session over SSH, a console on a server). By default each
// character cell shows a Unicode braille pattern of 2 x 4 dots in one of the
// 16 ANSI colours (on the Linux console, whose fonts lack braille, two half blocks
// instead). With cells about twice as tall as wide a dot is about square,
// so the picture keeps its 4:3 shape. Only the cells that changed since the
// last picture are sent, so a moving wire-frame costs little bandwidth.
// Terminals that show images get real pixels instead, as sixel or with the
// kitty graphics protocol (terminal/image_paint.h), drawn at the pixel size
// of the terminal's cell area (Driver::picture_size()).
//
// The driver joins five parts, each in a file of its own:
//  - terminal/grid.h: the picture as character cells, and the bytes of the
//    cells that changed;
//  - terminal/paint.h: painters, which turn the framebuffer into those bytes
//    (the cell painter: braille or half blocks; the image painters in
//    terminal/image_paint.h);
//  - terminal/probe.h: which painter, asking the terminal when it may know;
//  - terminal/key_decoder.h: the key decoder, terminal bytes to DOS key codes;
//  - terminal/guard.h: raw mode, the alternate screen, and the terminal
//    restored on every way out.
#pragma once

#include <memory>

#include "screen/driver.h"
#include "terminal/probe.h"

namespace platform {

/// The terminal driver, painting as `choice` says (see choose_painter() in
/// terminal/probe.h: by default braille, or half blocks on the Linux
/// console; sixel or kitty images where asked for, or where the terminal
/// says it shows them). start() fails when standard input or output is not
/// a terminal, or TERM is "dumb".
///
/// With auto, in a terminal that may show images (may_show_images()) and
/// not inside tmux or screen, start() asks the terminal (probe_request())
/// once raw mode is on and reads its answers for at most kProbeTimeoutMs;
/// keys typed meanwhile are kept, the answers never reach the key decoder
/// (one that comes after the timeout is dropped as well).
std::unique_ptr<Driver> make_terminal_driver(PainterChoice choice = PainterChoice::kAuto);

/// How long start() waits for the terminal's answers. Every terminal
/// answers the attributes request, and the wait ends with that answer, so
/// the whole wait is only spent where nothing answers at all; it is long
/// because a terminal that has just opened (spinvue as the command of a new
/// window) can take a good part of a second to answer its first question.
constexpr int kProbeTimeoutMs = 1000;

}  // namespace platform
