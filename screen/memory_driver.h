// The driver that shows nothing, for tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "screen/driver.h"
#include "screen/framebuffer.h"

namespace platform {

/// A driver that shows nothing: keys come from a script, pauses are recorded
/// instead of slept, and the picture is kept at every moment it would have
/// been shown. Tests run the real frame loop on it.
class MemoryDriver : public Driver {
 public:
  /// Queues a key code that becomes visible to key_waiting() once it has been
  /// asked `after_polls` times in all (0: at once): the first `after_polls`
  /// calls of key_waiting() see nothing, the next one sees it. Keys come in
  /// the order queued. read_key() takes the next queued code whatever its
  /// poll count, as a user who presses a key while the program waits; with
  /// nothing queued it gives ESC, so a test ends. An extended key is queued
  /// as two codes, 0 and then its scan code.
  void queue_key(int code, int after_polls = 0);
  /// Queues an event for wait_event(), seen once it has timed out
  /// `after_timeouts` times in all (0: at once). Events come in the order
  /// queued; with none left, wait_event() gives ESC, so a test ends.
  void queue_event(const InputEvent& event, int after_timeouts = 0);

  bool start_ok = true;  ///< what start() answers
  bool started = false;  ///< between start() and stop()
  int start_calls = 0, stop_calls = 0;
  int polls = 0;                             ///< key_waiting() calls so far
  std::vector<uint16_t> pauses;              ///< every pause asked for, in ms
  std::vector<Framebuffer> paused_pictures;  ///< picture at each pause
  /// Picture at each blocking read_key(): one that did not directly follow a
  /// key_waiting() that answered true (the program waits for the user).
  std::vector<Framebuffer> key_waits;

  /// When false, paused_pictures is not filled (long runs, benchmarks).
  bool keep_pictures = true;

  bool steering = false;              ///< enable_steering() was called
  int event_timeouts = 0;             ///< wait_event() calls that timed out
  std::vector<int> event_wait_times;  ///< timeout_ms of every wait_event()
  /// Picture at every wait_event() (kept with keep_pictures).
  std::vector<Framebuffer> event_pictures;

  bool start() override;
  void stop() override;
  bool key_waiting() override;
  int read_key(const Framebuffer& screen) override;
  void pause(uint16_t ms, const Framebuffer& screen) override;
  void enable_steering() override { steering = true; }
  void picture_size(int& width, int& height) override {
    width = picture_width;
    height = picture_height;
  }
  /// What picture_size() says (a test may make it a terminal's cell area).
  int picture_width = kScreenWidth, picture_height = kScreenHeight;
  bool wait_event(InputEvent& event, int timeout_ms, const Framebuffer& screen) override;

 private:
  struct Scripted {
    InputEvent event;
    int after_timeouts;
  };
  std::vector<Scripted> events_;
  size_t next_event_ = 0;

  struct Key {
    int code;
    int after_polls;
  };
  std::vector<Key> keys_;
  size_t next_key_ = 0;
  bool announced_ = false;  // the last key_waiting() said true, not yet read
};

}  // namespace platform
