#include "os/signals.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

enum SlotState : int { kFree = 0, kRemove = 1, kCall = 2 };

// One registered action. The handler reads a slot only while its state is
// not kFree; the state is set last when a slot is filled and first when it
// is emptied.
struct Slot {
  std::atomic<int> state{kFree};
  unsigned long order = 0;  // larger is newer
  CleanupAction action = nullptr;
  void* data = nullptr;
  char path[PATH_MAX] = {};
};

Slot g_slots[kMaxCleanupActions];
unsigned long g_next_order = 1;
int g_active = 0;

// SIGRTMIN and SIGRTMAX are known only at run time; 64 is the most Linux has.
constexpr int kMaxFatalSignals = 64;
int g_fatal[kMaxFatalSignals];
int g_fatal_count = 0;
struct sigaction g_previous[kMaxFatalSignals];
bool g_installed[kMaxFatalSignals];
bool g_left_alone[kMaxFatalSignals];  // leave_fatal_signal_alone()

void list_fatal_signals() {
  if (g_fatal_count > 0) return;
  // Signals whose default action ends the process and that can be caught.
  // Not SIGKILL and SIGSTOP (they cannot), nor SIGCHLD, SIGCONT, SIGURG,
  // SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU (they do not end it).
  const int fixed[] = {SIGHUP,    SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                       SIGFPE,    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
#ifdef SIGSTKFLT
                       SIGSTKFLT,
#endif
                       SIGXCPU,   SIGXFSZ, SIGVTALRM, SIGPROF,
#ifdef SIGIO
                       SIGIO,
#endif
#ifdef SIGPWR
                       SIGPWR,
#endif
                       SIGSYS};
  int count = 0;
  for (int sig : fixed) {
    if (count < kMaxFatalSignals) g_fatal[count++] = sig;
  }
  for (int sig = SIGRTMIN; sig <= SIGRTMAX && count < kMaxFatalSignals; ++sig)
    g_fatal[count++] = sig;
  g_fatal_count = count;
}

void run_actions() {
  // Newest first, as a stack of guards would be undone.
  unsigned long below = ~0ul;
  for (;;) {
    int newest = -1;
    unsigned long newest_order = 0;
    for (int i = 0; i < kMaxCleanupActions; ++i) {
      const int state = g_slots[i].state.load(std::memory_order_acquire);
      if (state != kFree && g_slots[i].order < below && g_slots[i].order > newest_order) {
        newest = i;
        newest_order = g_slots[i].order;
      }
    }
    if (newest < 0) return;
    Slot& slot = g_slots[newest];
    const int state = slot.state.load(std::memory_order_acquire);
    if (state == kRemove) {
      ::unlink(slot.path);
    } else if (state == kCall && slot.action != nullptr) {
      slot.action(slot.data);
    }
    below = newest_order;
  }
}

extern "C" void clean_up_and_end(int sig) {
  const int saved_errno = errno;
  run_actions();
  // The default action, delivered at once: the program ends of `sig`.
  struct sigaction default_action;
  std::memset(&default_action, 0, sizeof default_action);
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(sig, &default_action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
  errno = saved_errno;
}

void install_handlers() {
  list_fatal_signals();
  for (int i = 0; i < g_fatal_count; ++i) {
    const int sig = g_fatal[i];
    g_installed[i] = false;
    if (g_left_alone[i]) continue;
    if (::sigaction(sig, nullptr, &g_previous[i]) != 0) continue;
    if (!(g_previous[i].sa_flags & SA_SIGINFO) && g_previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction ours;
    std::memset(&ours, 0, sizeof ours);
    ours.sa_handler = clean_up_and_end;
    // The other fatal signals wait while the actions run; this one is
    // raised again from inside the handler, so it must not be held back.
    sigemptyset(&ours.sa_mask);
    for (int j = 0; j < g_fatal_count; ++j) {
      if (g_fatal[j] != sig) sigaddset(&ours.sa_mask, g_fatal[j]);
    }
    ours.sa_flags = SA_NODEFER;
    g_installed[i] = ::sigaction(sig, &ours, nullptr) == 0;
  }
}

void restore_handlers() {
  for (int i = 0; i < g_fatal_count; ++i) {
    if (g_installed[i]) ::sigaction(g_fatal[i], &g_previous[i], nullptr);
    g_installed[i] = false;
  }
}

CleanupId take_slot(int state, const char* path, CleanupAction action, void* data) {
  FatalSignalsHeld held;
  for (int i = 0; i < kMaxCleanupActions; ++i) {
    Slot& slot = g_slots[i];
    if (slot.state.load(std::memory_order_relaxed) != kFree) continue;
    if (path != nullptr) {
      const int length = std::snprintf(slot.path, sizeof slot.path, "%s", path);
      if (length < 0 || static_cast<size_t>(length) >= sizeof slot.path) return -1;
    }
    slot.action = action;
    slot.data = data;
    slot.order = g_next_order++;
    if (g_active++ == 0) install_handlers();
    slot.state.store(state, std::memory_order_release);
    return i;
  }
  return -1;
}

}  // namespace

CleanupId on_fatal_signal_remove(const char* path) {
  if (path == nullptr) return -1;
  return take_slot(kRemove, path, nullptr, nullptr);
}

CleanupId on_fatal_signal_call(CleanupAction action, void* data) {
  if (action == nullptr) return -1;
  return take_slot(kCall, nullptr, action, data);
}

void cancel_fatal_signal_action(CleanupId id) {
  if (id < 0 || id >= kMaxCleanupActions) return;
  FatalSignalsHeld held;
  Slot& slot = g_slots[id];
  if (slot.state.exchange(kFree, std::memory_order_acq_rel) == kFree) return;
  if (--g_active == 0) restore_handlers();
}

void leave_fatal_signal_alone(int sig) {
  list_fatal_signals();
  for (int i = 0; i < g_fatal_count; ++i) {
    if (g_fatal[i] == sig) g_left_alone[i] = true;
  }
}

const int* fatal_signals(int* count) {
  list_fatal_signals();
  if (count != nullptr) *count = g_fatal_count;
  return g_fatal;
}

FatalSignalsHeld::FatalSignalsHeld() {
  list_fatal_signals();
  sigset_t set;
  sigemptyset(&set);
  for (int i = 0; i < g_fatal_count; ++i) sigaddset(&set, g_fatal[i]);
  ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

FatalSignalsHeld::~FatalSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace platform
