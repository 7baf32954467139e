// Picking and starting the driver that shows the picture.
#pragma once

#include <memory>

#include "screen/driver.h"
#include "terminal/probe.h"

namespace platform {

/// The ways of showing the picture that start_graphics() can pick.
enum class DriverKind {
  kNone,      ///< nothing could show it
  kWindow,    ///< an SDL2 window
  kTerminal,  ///< the terminal the program runs in
  kSupplied,  ///< the driver the caller handed in (the memory driver, in tests)
};

/// What start_graphics() picked, and why.
struct GraphicsStart {
  Driver* driver = nullptr;       ///< started and ready; nullptr when none started
  std::unique_ptr<Driver> owned;  ///< the driver, when start_graphics() made it
  DriverKind kind = DriverKind::kNone;
  const char* reason = "";  ///< one line on why this driver (or none); `kind` says which

  explicit operator bool() const { return driver != nullptr; }
};

/// What the caller asks of the driver start_graphics() picks.
struct GraphicsRequest {
  /// How the terminal driver paints, when it is the one picked (a window
  /// ignores it).
  PainterChoice terminal = PainterChoice::kAuto;
};

/// Picks and starts the driver that shows the picture. With `supplied` (not
/// owned) that one, and nothing else, is started. Otherwise the first that
/// starts of: a window, when a display can be opened; the terminal, when
/// standard input and output are one, painting as `request` says. The caller
/// stops the driver (driver->stop()) when it is done with it.
GraphicsStart start_graphics(Driver* supplied = nullptr,
                             const GraphicsRequest& request = GraphicsRequest());

}  // namespace platform
