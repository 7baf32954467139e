// The window driver that start_graphics() tries first.
#pragma once

#include <memory>

#include "screen/driver.h"

namespace platform {

/// The SDL2 window driver; nullptr when the program was built without SDL2.
/// Its start() fails when no display can be opened.
std::unique_ptr<Driver> make_window_driver();

}  // namespace platform
