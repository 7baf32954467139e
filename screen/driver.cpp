// wait_event(): the default made of the key calls, and the memory driver's
// scripted events.
#include <algorithm>

#include "screen/driver.h"
#include "screen/framebuffer.h"
#include "screen/memory_driver.h"

namespace platform {

namespace {

constexpr int kEsc = 27;

}  // namespace

bool Driver::wait_event(InputEvent& event, int timeout_ms, const Framebuffer& screen) {
  if (!key_waiting()) {
    if (timeout_ms >= 0) {
      // A pause holds at most 65535 ms: a longer wait ends early, as a
      // timeout.
      pause(static_cast<uint16_t>(std::min(timeout_ms, 65535)), screen);
      if (!key_waiting()) return false;
    }
  }
  const int code = read_key(screen);  // shows the picture when it waits
  event = InputEvent::key_press(code, code == 0 ? read_key(screen) : 0);
  return true;
}

void MemoryDriver::queue_event(const InputEvent& event, int after_timeouts) {
  events_.push_back({event, after_timeouts});
}

bool MemoryDriver::wait_event(InputEvent& event, int timeout_ms, const Framebuffer& screen) {
  event_wait_times.push_back(timeout_ms);
  if (keep_pictures) event_pictures.push_back(screen);
  if (next_event_ >= events_.size()) {
    event = InputEvent::key_press(kEsc);
    return true;
  }
  // Without a timeout the program waits for the user, who does the next
  // thing whatever its count.
  if (timeout_ms >= 0 && event_timeouts < events_[next_event_].after_timeouts) {
    ++event_timeouts;
    return false;
  }
  event = events_[next_event_++].event;
  return true;
}

}  // namespace platform
