// The window driver, on SDL2: the framebuffer shown in a window at the
// largest whole-number scale that fits the desktop, keys from the window.
//
// The picture is converted from colour indices to RGB and shown only at a
// pause and while the program waits for a key, so that the window never
// shows a half-erased frame. Closing the window ends a pause at once and
// queues ESC, so the run ends as ESC would end it; a key that ends the run
// (ESC, Ctrl-Q, an extended key) ends a pause at once too.
//
// The program keeps the usual meaning of signals: SDL installs no handler
// of its own, so SIGINT and SIGTERM end the program of that signal. When the
// display goes away (its server ends), the program ends with one line on
// standard error and status 2, in place of the display library's report.
#include "window/window_driver.h"

#ifdef WEFT_HAVE_SDL2

#include <SDL.h>
#include <dlfcn.h>
#include <errno.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "common/pc_text.h"
#include "screen/keys.h"

namespace platform {
namespace {

// SDL loads the libraries of the display, the renderer and D-Bus while it
// runs and unloads them at SDL_Quit, leaving some of their global memory
// behind. A leak checker at the end of the program then cannot tell whose
// that memory is (its allocating code is no longer mapped), so it cannot
// be told apart from a leak of ours. Keeping every library loaded until the
// program ends keeps those reports attributable to the system libraries.
int pin_library(dl_phdr_info* info, size_t, void*) {
  if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
    // RTLD_NOLOAD: only what is loaded already; RTLD_NODELETE: never unloaded.
    dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
  return 0;
}

void pin_loaded_libraries() { dl_iterate_phdr(pin_library, nullptr); }

// The exit status when the display is lost while the picture runs: that of
// a run that could start no graphics.
constexpr int kDisplayLostStatus = 2;

// Called by the X library when the connection to the display breaks. It
// must not return (the library would end the program after its own
// report); only async-signal-safe calls, as the library may be in any state.
extern "C" int on_display_lost(void*) {
  static const char kText[] = ": the display went away; the run ends\n";
  const char* name = program_invocation_short_name;
  if (write(STDERR_FILENO, name, std::strlen(name)) >= 0) {
    if (write(STDERR_FILENO, kText, sizeof kText - 1) < 0) {}
  }
  _exit(kDisplayLostStatus);
}

// A function of the X library, which SDL loads itself: looked up rather
// than linked. nullptr when it is not there.
void* x11_function(const char* name, int load = RTLD_NOLOAD) {
  void* f = dlsym(RTLD_DEFAULT, name);
  if (f == nullptr) {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | load);
    if (x11 != nullptr) f = dlsym(x11, name);
  }
  return f;
}

// An error the X server reports for one request (a message sent to a window
// that has just gone, say) leaves the connection sound: the picture goes on.
// The X library's own handler would print it and end the program with
// status 1, even after ESC.
int on_x_request_error(void*, void*) { return 0; }

// Puts on_x_request_error() in place before SDL starts on X11: SDL keeps the
// handler it finds and puts it back as it closes its connections, when
// errors still on their way (a wake-up message to the window just closed)
// are read. The library stays loaded for SDL, which loads it as well.
void pass_over_x_request_errors() {
  using ErrorHandler = int (*)(void*, void*);
  using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
  if (void* set = x11_function("XSetErrorHandler", 0)) {
    reinterpret_cast<SetErrorHandler>(set)(on_x_request_error);
  }
}

// Puts on_display_lost() in place of the X library's handler of a lost
// connection, and on_x_request_error() in place of its handler of a failed
// request, when SDL runs on X11.
void watch_x11_connection() {
  using IoErrorHandler = int (*)(void*);
  using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
  if (void* set = x11_function("XSetIOErrorHandler")) {
    reinterpret_cast<SetIoErrorHandler>(set)(on_display_lost);
  }
  using ErrorHandler = int (*)(void*, void*);
  using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
  if (void* set = x11_function("XSetErrorHandler")) {
    reinterpret_cast<SetErrorHandler>(set)(on_x_request_error);
  }
}

// True when WAYLAND_DISPLAY names a socket that is there: an absolute path,
// or a name in XDG_RUNTIME_DIR. A name left over from another session
// would only make the Wayland library complain on standard error.
bool wayland_socket_there(const char* display) {
  std::string path;
  if (display[0] == '/') {
    path = display;
  } else {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (dir == nullptr || dir[0] != '/') return false;
    path = std::string(dir) + "/" + display;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The DOS codes of a key press in the window; 0 codes for keys that give none.
int codes_of(const SDL_Keysym& ks, int codes[2]) {
  KeyPress k;
  const Uint16 mod = ks.mod;
  k.shift = (mod & KMOD_SHIFT) != 0;
  k.ctrl = (mod & KMOD_CTRL) != 0;
  k.alt = (mod & KMOD_ALT) != 0;
  k.caps_lock = (mod & KMOD_CAPS) != 0;
  const bool num_lock = (mod & KMOD_NUM) != 0;
  // clang-format off
  switch (ks.sym) {
    case SDLK_ESCAPE: k.named = NamedKey::kEscape; break;
    case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_RETURN2: k.named = NamedKey::kEnter; break;
    case SDLK_BACKSPACE: k.named = NamedKey::kBackspace; break;
    case SDLK_TAB: k.named = NamedKey::kTab; break;
    case SDLK_F1: k.named = NamedKey::kF1; break;
    case SDLK_F2: k.named = NamedKey::kF2; break;
    case SDLK_F3: k.named = NamedKey::kF3; break;
    case SDLK_F4: k.named = NamedKey::kF4; break;
    case SDLK_F5: k.named = NamedKey::kF5; break;
    case SDLK_F6: k.named = NamedKey::kF6; break;
    case SDLK_F7: k.named = NamedKey::kF7; break;
    case SDLK_F8: k.named = NamedKey::kF8; break;
    case SDLK_F9: k.named = NamedKey::kF9; break;
    case SDLK_F10: k.named = NamedKey::kF10; break;
    case SDLK_F11: k.named = NamedKey::kF11; break;
    case SDLK_F12: k.named = NamedKey::kF12; break;
    case SDLK_HOME: k.named = NamedKey::kHome; break;
    case SDLK_UP: k.named = NamedKey::kUp; break;
    case SDLK_PAGEUP: k.named = NamedKey::kPageUp; break;
    case SDLK_LEFT: k.named = NamedKey::kLeft; break;
    case SDLK_RIGHT: k.named = NamedKey::kRight; break;
    case SDLK_END: k.named = NamedKey::kEnd; break;
    case SDLK_DOWN: k.named = NamedKey::kDown; break;
    case SDLK_PAGEDOWN: k.named = NamedKey::kPageDown; break;
    case SDLK_INSERT: k.named = NamedKey::kInsert; break;
    case SDLK_DELETE: k.named = NamedKey::kDelete; break;
    // The keypad: digits with Num Lock on, else the keys printed under them.
    case SDLK_KP_7: num_lock ? void(k.ch = '7') : void(k.named = NamedKey::kHome); break;
    case SDLK_KP_8: num_lock ? void(k.ch = '8') : void(k.named = NamedKey::kUp); break;
    case SDLK_KP_9: num_lock ? void(k.ch = '9') : void(k.named = NamedKey::kPageUp); break;
    case SDLK_KP_4: num_lock ? void(k.ch = '4') : void(k.named = NamedKey::kLeft); break;
    case SDLK_KP_5: if (num_lock) k.ch = '5'; break;
    case SDLK_KP_6: num_lock ? void(k.ch = '6') : void(k.named = NamedKey::kRight); break;
    case SDLK_KP_1: num_lock ? void(k.ch = '1') : void(k.named = NamedKey::kEnd); break;
    case SDLK_KP_2: num_lock ? void(k.ch = '2') : void(k.named = NamedKey::kDown); break;
    case SDLK_KP_3: num_lock ? void(k.ch = '3') : void(k.named = NamedKey::kPageDown); break;
    case SDLK_KP_0: num_lock ? void(k.ch = '0') : void(k.named = NamedKey::kInsert); break;
    case SDLK_KP_PERIOD: num_lock ? void(k.ch = '.') : void(k.named = NamedKey::kDelete); break;
    case SDLK_KP_DIVIDE: k.ch = '/'; k.shift = false; break;
    case SDLK_KP_MULTIPLY: k.ch = '*'; k.shift = false; break;
    case SDLK_KP_MINUS: k.ch = '-'; k.shift = false; break;
    case SDLK_KP_PLUS: k.ch = '+'; k.shift = false; break;
    default:
      // Printable keys have their character as key code (letters lower case).
      if (ks.sym >= 32 && ks.sym <= 126) k.ch = static_cast<int>(ks.sym);
      break;
  }
  // clang-format on
  if (k.named == NamedKey::kNone && k.ch >= '0' && k.ch <= '9' && ks.sym >= SDLK_KP_1 &&
      ks.sym <= SDLK_KP_PERIOD) {
    k.shift = false;  // a keypad digit is a digit whatever Shift says
  }
  return dos_key_codes(k, codes);
}

class SdlDriver : public Driver {
 public:
  ~SdlDriver() override { stop(); }

  bool start() override {
    stop();
    // Try only the displays that are there: X11 when DISPLAY is set, Wayland
    // when WAYLAND_DISPLAY names a socket that exists. Probing others prints
    // messages on stderr. SDL_VIDEODRIVER, when set, decides.
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    if (wanted == nullptr || *wanted == '\0') {
      const char* wayland = std::getenv("WAYLAND_DISPLAY");
      const char* x11 = std::getenv("DISPLAY");
      const bool has_wayland =
          wayland != nullptr && *wayland != '\0' && wayland_socket_there(wayland);
      const bool has_x11 = x11 != nullptr && *x11 != '\0';
      if (!has_wayland && !has_x11) return false;
      SDL_SetHint(SDL_HINT_VIDEODRIVER, has_wayland && has_x11 ? "x11,wayland"
                                        : has_x11              ? "x11"
                                                               : "wayland");
    }
    // SIGINT and SIGTERM keep their usual action (SDL would turn them into
    // a request to close the window).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (std::getenv("DISPLAY") != nullptr) pass_over_x_request_errors();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    // Only a real display will do: never a video driver that shows nothing.
    const char* video = SDL_GetCurrentVideoDriver();
    if (video == nullptr || std::strcmp(video, "dummy") == 0 ||
        std::strcmp(video, "offscreen") == 0) {
      pin_loaded_libraries();
      SDL_Quit();
      return false;
    }
    sdl_on_ = true;
    if (std::strcmp(video, "x11") == 0) watch_x11_connection();

    int scale = 1;
    SDL_Rect usable;
    SDL_DisplayMode mode;
    int dw = 0, dh = 0;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
      dw = usable.w;
      dh = usable.h;
    } else if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      dw = mode.w;
      dh = mode.h;
    }
    if (dw / kScreenWidth > 1 && dh / kScreenHeight > 1) {
      scale = dw / kScreenWidth < dh / kScreenHeight ? dw / kScreenWidth : dh / kScreenHeight;
    }

    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Hidden until the renderer is made: an accelerated renderer may replace
    // the window by one of another kind, and a window shown first would
    // appear and vanish again (a flash on screen, and a window that scripts
    // waiting for ours could catch just before it goes).
    window_ = SDL_CreateWindow("spinvue", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kScreenWidth * scale, kScreenHeight * scale, SDL_WINDOW_HIDDEN);
    if (window_ != nullptr) {
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
      if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer_ != nullptr) {
      SDL_RenderSetLogicalSize(renderer_, kScreenWidth, kScreenHeight);
      SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   kScreenWidth, kScreenHeight);
    }
    if (texture_ == nullptr) {
      stop();
      return false;
    }
    SDL_ShowWindow(window_);
    texture_w_ = kScreenWidth;
    texture_h_ = kScreenHeight;
    // Keys are read as key presses; no text input (nor an input method's
    // window) is wanted.
    SDL_StopTextInput();
    keys_.clear();
    events_.clear();
    steering_ = false;
    closed_ = false;
    shown_.clear();
    show(shown_);  // a black window from the start
    return true;
  }

  void stop() override {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    if (sdl_on_) {
      pin_loaded_libraries();
      SDL_Quit();
    }
    sdl_on_ = false;
  }

  bool key_waiting() override {
    pump();
    return !keys_.empty();
  }

  int read_key(const Framebuffer& screen) override {
    pump();
    if (keys_.empty() && closed_) return 27;  // the window is gone: keep ending
    if (keys_.empty()) {
      show(screen);
      while (keys_.empty()) {
        SDL_Event e;
        if (SDL_WaitEvent(&e) == 0) return 27;  // the event queue failed: end the run
        handle(e);
      }
    }
    const int code = keys_.front();
    keys_.pop_front();
    return code;
  }

  void pause(uint16_t ms, const Framebuffer& screen) override {
    show(screen);
    const Uint64 end = SDL_GetTicks64() + ms;
    pump();
    while (!closed_ && !quit_key_first()) {
      const Uint64 now = SDL_GetTicks64();
      if (now >= end) break;
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, static_cast<int>(end - now)) != 0) handle(e);
    }
  }

 private:
  // A key that ends the run is the next to be read: a pause ends at once.
  bool quit_key_first() const { return !keys_.empty() && ends_the_run(keys_.front()); }

  void pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) handle(e);
  }

  void handle(const SDL_Event& e) {
    if (steering_ && handle_steering(e)) return;
    switch (e.type) {
      case SDL_QUIT: close_requested(); break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) close_requested();
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) show(shown_);
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET: show(shown_); break;
      case SDL_KEYDOWN: {
        if (closed_) break;
        int codes[2];
        const int n = codes_of(e.key.keysym, codes);
        for (int i = 0; i < n; ++i) keys_.push_back(codes[i]);
        break;
      }
      default: break;
    }
  }

  // The window is being closed: everything still queued is dropped and ESC
  // is the next key, so the program ends at its next look at the keyboard.
  void close_requested() {
    if (closed_) return;
    closed_ = true;
    keys_.clear();
    keys_.push_back(27);
    events_.clear();
    events_.push_back(InputEvent::key_press(27));
  }

  void show(const Framebuffer& screen) {
    if (&screen != &shown_) shown_ = screen;
    void* pixels = nullptr;
    int pitch = 0;
    if (steering_) fit_texture(shown_.width(), shown_.height());
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    // The window is 640 x 480 (while steering, as large as the picture); a
    // framebuffer of another size shows its top left part, with the
    // background where it has no pixels.
    for (int y = 0; y < texture_h_; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) +
                                              static_cast<ptrdiff_t>(y) * pitch);
      for (int x = 0; x < texture_w_; ++x) row[x] = 0xFF000000u | kPalette[shown_.at(x, y) & 15];
    }
    SDL_UnlockTexture(texture_);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

 public:
  // Steering: the window follows the user's size, and the picture is drawn
  // for it; pointer, wheel and resize come as events, keys among them.
  void enable_steering() override {
    if (window_ == nullptr) return;
    steering_ = true;
    SDL_SetWindowResizable(window_, SDL_TRUE);
    SDL_RenderSetIntegerScale(renderer_, SDL_FALSE);  // a picture not yet redrawn fits too
    for (const int code : keys_) events_.push_back(InputEvent::key_press(code));
    keys_.clear();
    queue_resize();  // the picture at the window's size from the start
  }

  bool wait_event(InputEvent& event, int timeout_ms, const Framebuffer& screen) override {
    if (!steering_) return Driver::wait_event(event, timeout_ms, screen);
    pump();
    // With events waiting, the picture is shown once they are all taken.
    if (events_.empty() && !closed_) {
      show(screen);
      const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(timeout_ms < 0 ? 0 : timeout_ms);
      while (events_.empty() && !closed_) {
        SDL_Event e;
        if (timeout_ms < 0) {
          if (SDL_WaitEvent(&e) == 0) break;
        } else {
          const Uint64 now = SDL_GetTicks64();
          if (now >= end) return false;
          if (SDL_WaitEventTimeout(&e, static_cast<int>(end - now)) == 0) continue;
        }
        handle(e);
      }
    }
    if (events_.empty()) {
      event = InputEvent::key_press(27);  // closed, or the event queue failed: end
      return true;
    }
    event = events_.front();
    events_.pop_front();
    return true;
  }

 private:
  void queue_resize() {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return;
    if (!events_.empty() && events_.back().kind == InputEvent::Kind::kResize) events_.pop_back();
    events_.push_back(InputEvent::resize(w, h));
  }

  // A pointer event from SDL's coordinates, which the renderer's logical
  // size has already put in the picture's pixels.
  void queue_pointer(InputEvent::Kind kind, int x, int y) {
    events_.push_back(InputEvent::pointer(kind, x, y));
  }

  // A streaming texture, and the renderer's logical size, of `w` x `h`.
  void fit_texture(int w, int h) {
    if (w == texture_w_ && h == texture_h_) return;
    SDL_Texture* t =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (t == nullptr) return;  // the old one stays, showing the top left part
    SDL_DestroyTexture(texture_);
    texture_ = t;
    texture_w_ = w;
    texture_h_ = h;
    SDL_RenderSetLogicalSize(renderer_, w, h);
  }

  // What a steering window does with one SDL event; false for the events
  // it leaves to handle(), which every window uses.
  bool handle_steering(const SDL_Event& e) {
    switch (e.type) {
      case SDL_KEYDOWN: {
        if (closed_) return true;
        int codes[2];
        const int n = codes_of(e.key.keysym, codes);
        if (n > 0) events_.push_back(InputEvent::key_press(codes[0], n > 1 ? codes[1] : 0));
        return true;
      }
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT && !closed_) {
          queue_pointer(InputEvent::Kind::kPress, e.button.x, e.button.y);
        }
        return true;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && !closed_) {
          queue_pointer(InputEvent::Kind::kRelease, e.button.x, e.button.y);
        }
        return true;
      case SDL_MOUSEMOTION:
        if ((e.motion.state & SDL_BUTTON_LMASK) != 0 && !closed_) {
          queue_pointer(InputEvent::Kind::kMove, e.motion.x, e.motion.y);
        }
        return true;
      case SDL_MOUSEWHEEL: {
        const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (notches != 0 && !closed_) events_.push_back(InputEvent::wheel_turn(notches));
        return true;
      }
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !closed_) queue_resize();
        return false;  // the rest: handle()
      default: return false;
    }
  }

  bool sdl_on_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::deque<int> keys_;
  std::deque<InputEvent> events_;  // while steering: keys, pointer, wheel, resize
  bool steering_ = false;
  int texture_w_ = kScreenWidth, texture_h_ = kScreenHeight;
  bool closed_ = false;
  Framebuffer shown_;  // the picture last shown, for redrawing the window
};

}  // namespace

std::unique_ptr<Driver> make_window_driver() { return std::make_unique<SdlDriver>(); }

}  // namespace platform

#else  // built without SDL2: no window driver

namespace platform {

std::unique_ptr<Driver> make_window_driver() { return nullptr; }

}  // namespace platform

#endif
