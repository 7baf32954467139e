// The terminal driver: the 640 x 480 framebuffer drawn in a text terminal.
//
// Used when no display can be opened but standard input and output are a
// terminal (a session over SSH, a console on a server). Each character cell
// shows a Unicode braille pattern of 2 x 4 dots in one of the 16 ANSI
// colours (on the Linux console, whose fonts lack braille, two half blocks
// instead). With cells about twice as tall as wide a dot is about square,
// so the picture keeps its 4:3 shape. Only the cells that changed since the
// last picture are sent, so a moving wire-frame costs little bandwidth.
//
// The driver joins four parts, each in a file of its own:
//  - terminal_grid.h: the picture as character cells, and the bytes of the
//    cells that changed;
//  - terminal_paint.h: painters, which turn the framebuffer into those bytes
//    (the cell painter: braille or half blocks);
//  - terminal_keys.h: the key decoder, terminal bytes to DOS key codes;
//  - terminal_guard.h: raw mode, the alternate screen, and the terminal
//    restored on every way out.
#pragma once

#include <memory>

#include "platform/graphics.h"

namespace platform {

/// The terminal driver. start() fails when standard input or output is not
/// a terminal, or TERM is "dumb". With TERM "linux" (the Linux console) it
/// draws half blocks, otherwise braille.
std::unique_ptr<Driver> make_terminal_driver();

}  // namespace platform
