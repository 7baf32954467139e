// The classic graphics calls on top of one framebuffer and one driver.
#include <chrono>
#include <memory>
#include <thread>

#include "platform/drivers.h"
#include "platform/graphics.h"
#include "platform/graphics_terminal.h"

struct BgiDriverImage {
  const char* name;
};
const BgiDriverImage EGAVGA_driver = {"EGAVGA"};

namespace platform {
namespace {

Framebuffer& the_screen() {
  static Framebuffer fb;
  return fb;
}

Driver* override_driver = nullptr;        // use_driver(), not owned
std::unique_ptr<Driver> detected_driver;  // owned while graphics is on
Driver* active = nullptr;                 // the one in use, or nullptr
int graph_result = grOk;
uint8_t current_color = 15;  // the classic library starts in white

using DriverFactory = std::unique_ptr<Driver> (*)();

// The drivers detection tries, best first: a window when a display can be
// opened, else the terminal when standard input and output are one.
const DriverFactory kDetectionOrder[] = {
    make_window_driver,
    make_terminal_driver,
};

uint32_t random_state = 1;

}  // namespace

void use_driver(Driver* driver) { override_driver = driver; }

Framebuffer& screen() { return the_screen(); }

// A linear congruential generator (multiplier 1103515245, increment 12345,
// modulo 2^32) giving bits 16..30 of its state: 0..32767.
void random_seed(uint32_t seed) { random_state = seed; }

int16_t random_next() {
  random_state = random_state * 1103515245u + 12345u;
  return static_cast<int16_t>((random_state >> 16) & 0x7FFFu);
}

}  // namespace platform

using platform::active;

int registerbgidriver(const BgiDriverImage&) { return 0; }

void initgraph(int* graphdriver, int* graphmode, const char*) {
  using namespace platform;
  closegraph();  // a second initgraph starts afresh
  graph_result = grNotDetected;
  if (graphdriver == nullptr || *graphdriver != DETECT) {
    if (graphdriver != nullptr) *graphdriver = grNotDetected;
    return;
  }
  if (override_driver != nullptr) {
    if (override_driver->start()) active = override_driver;
  } else {
    for (DriverFactory make : kDetectionOrder) {
      std::unique_ptr<Driver> d = make();
      if (d && d->start()) {
        detected_driver = std::move(d);
        active = detected_driver.get();
        break;
      }
    }
  }
  if (active == nullptr) {
    *graphdriver = grNotDetected;
    return;
  }
  the_screen().clear();
  current_color = 15;
  graph_result = grOk;
  *graphdriver = 9;  // VGA
  if (graphmode != nullptr) *graphmode = 2;  // 640 x 480, 16 colours
}

int graphresult() {
  // As in the classic library, reading the result resets it.
  const int r = platform::graph_result;
  platform::graph_result = grOk;
  return r;
}

int getmaxx() { return platform::kScreenWidth - 1; }
int getmaxy() { return platform::kScreenHeight - 1; }

void setcolor(int color) { platform::current_color = static_cast<uint8_t>(color & 15); }

void line(int x1, int y1, int x2, int y2) {
  platform::the_screen().line(x1, y1, x2, y2, platform::current_color);
}

void closegraph() {
  if (active != nullptr) active->stop();
  active = nullptr;
  platform::detected_driver.reset();
}

bool key_waiting() { return active != nullptr && active->key_waiting(); }

int read_key() {
  // Without graphics there is nothing to read from: answer ESC so that no
  // caller waits for ever.
  if (active == nullptr) return 27;
  return active->read_key(platform::the_screen());
}

void pause_ms(uint16_t ms) {
  if (active != nullptr) {
    active->pause(ms, platform::the_screen());
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}
