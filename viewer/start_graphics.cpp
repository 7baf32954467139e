// Picking the driver that shows the picture.
#include <memory>

#include "screen/driver.h"
#include "terminal/terminal_driver.h"
#include "viewer/start_graphics.h"
#include "window/window_driver.h"

namespace platform {

// The caller's driver, when given, is the only one tried, and a failed start gives no fallback.
// Otherwise each driver made here is owned by the result, so it lives as long as the GraphicsStart
// does.
GraphicsStart start_graphics(Driver* supplied, const GraphicsRequest& request) {
  GraphicsStart result;
  if (supplied != nullptr) {
    if (supplied->start()) {
      result.driver = supplied;
      result.kind = DriverKind::kSupplied;
      result.reason = "the caller supplied the driver";
    } else {
      result.reason = "the driver the caller supplied did not start";
    }
    return result;
  }

  // Best first: a window when a display can be opened, else the terminal
  // when standard input and output are one.
  std::unique_ptr<Driver> window = make_window_driver();
  // Taken before start() so the reasons below can tell a build without windows (the factory gave
  // nullptr) from a display that would not open.
  const bool have_windows = window != nullptr;
  if (have_windows && window->start()) {
    result.owned = std::move(window);
    result.driver = result.owned.get();
    result.kind = DriverKind::kWindow;
    result.reason = "a display could be opened";
    return result;
  }
  // The window that failed to start is destroyed before the terminal driver is made.
  window.reset();

  std::unique_ptr<Driver> terminal = make_terminal_driver(request.terminal);
  if (terminal != nullptr && terminal->start()) {
    result.owned = std::move(terminal);
    result.driver = result.owned.get();
    result.kind = DriverKind::kTerminal;
    result.reason = have_windows ? "no display could be opened, and the program runs in a terminal"
                                 : "built without windows, and the program runs in a terminal";
    return result;
  }
  // Nothing started: kind stays kNone and driver nullptr, so the result tests false.
  result.reason = have_windows ? "no display could be opened, and the program runs in no terminal"
                               : "built without windows, and the program runs in no terminal";
  return result;
}

}  // namespace platform
