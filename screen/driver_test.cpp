#include <gtest/gtest.h>

#include <vector>

#include "screen/driver.h"
#include "screen/framebuffer.h"
#include "screen/memory_driver.h"

namespace platform {
namespace {

using Kind = InputEvent::Kind;

// The default wait_event(), made of key_waiting(), pause() and read_key(),
// run over the memory driver's keys: a key waiting comes at once, an
// extended key as one event, a key that comes during the wait ends it, and
// no key is a timeout after one pause of the time asked (at most 65535 ms).
TEST(DriverEvents, DefaultWaitIsMadeOfTheKeyCalls) {
  MemoryDriver d;
  const Framebuffer screen;
  InputEvent e;

  d.queue_key(0);
  d.queue_key(72);
  ASSERT_TRUE(d.Driver::wait_event(e, 40, screen));
  EXPECT_EQ(e.kind, Kind::kKey);
  EXPECT_EQ(e.key, 0);
  EXPECT_EQ(e.scan, 72);
  EXPECT_TRUE(d.pauses.empty());

  d.queue_key('a', d.polls + 1);  // arrives while the program pauses
  ASSERT_TRUE(d.Driver::wait_event(e, 40, screen));
  EXPECT_EQ(e.key, 'a');
  EXPECT_EQ(e.scan, 0);
  EXPECT_EQ(d.pauses, std::vector<uint16_t>{40});

  d.queue_key('b', d.polls + 5);
  EXPECT_FALSE(d.Driver::wait_event(e, 100000, screen));
  EXPECT_EQ(d.pauses, (std::vector<uint16_t>{40, 65535}));

  // Without a timeout it waits for the key, showing the picture.
  const size_t waits = d.key_waits.size();
  ASSERT_TRUE(d.Driver::wait_event(e, -1, screen));
  EXPECT_EQ(e.key, 'b');
  EXPECT_EQ(d.key_waits.size(), waits + 1);
}

// The memory driver's scripted events: each is held back for the number of
// timeouts asked, comes at once to a wait without a timeout, and ESC ends
// the script.
TEST(DriverEvents, MemoryDriverScriptsEvents) {
  MemoryDriver d;
  d.keep_pictures = false;
  d.queue_event(InputEvent::pointer(Kind::kPress, 3, 4), 2);
  d.queue_event(InputEvent::wheel_turn(-1), 5);
  const Framebuffer screen;
  InputEvent e;
  EXPECT_FALSE(d.wait_event(e, 10, screen));
  EXPECT_FALSE(d.wait_event(e, 10, screen));
  ASSERT_TRUE(d.wait_event(e, 10, screen));
  EXPECT_EQ(e.kind, Kind::kPress);
  EXPECT_EQ(e.x, 3);
  EXPECT_EQ(e.y, 4);
  ASSERT_TRUE(d.wait_event(e, -1, screen));  // the user does not wait for timeouts
  EXPECT_EQ(e.kind, Kind::kWheel);
  EXPECT_EQ(e.wheel, -1);
  ASSERT_TRUE(d.wait_event(e, 10, screen));
  EXPECT_EQ(e.kind, Kind::kKey);
  EXPECT_EQ(e.key, 27);
  EXPECT_EQ(d.event_timeouts, 2);
  EXPECT_EQ(d.event_wait_times, (std::vector<int>{10, 10, 10, -1, 10}));
  EXPECT_TRUE(d.event_pictures.empty());
}

}  // namespace
}  // namespace platform
