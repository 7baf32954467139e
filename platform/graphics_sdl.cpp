// The window driver, on SDL2.
#include "platform/drivers.h"

namespace platform {

std::unique_ptr<Driver> make_window_driver() { return nullptr; }

}  // namespace platform
