// The memory driver: scripted keys, recorded pauses and pictures.
#include "screen/memory_driver.h"
#include "screen/framebuffer.h"

namespace platform {

void MemoryDriver::queue_key(int code, int after_polls) { keys_.push_back({code, after_polls}); }

bool MemoryDriver::start() {
  ++start_calls;
  started = start_ok;
  return start_ok;
}

void MemoryDriver::stop() {
  ++stop_calls;
  started = false;
}

bool MemoryDriver::key_waiting() {
  const bool waiting = next_key_ < keys_.size() && polls >= keys_[next_key_].after_polls;
  ++polls;
  announced_ = waiting;
  return waiting;
}

int MemoryDriver::read_key(const Framebuffer& screen) {
  // A read that no key_waiting() announced is the program waiting for the
  // user: that is when the picture is looked at.
  if (!announced_) key_waits.push_back(screen);
  announced_ = false;
  if (next_key_ >= keys_.size()) return 27;
  return keys_[next_key_++].code;
}

void MemoryDriver::pause(uint16_t ms, const Framebuffer& screen) {
  pauses.push_back(ms);
  if (keep_pictures) paused_pictures.push_back(screen);
}

}  // namespace platform
