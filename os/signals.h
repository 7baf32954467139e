// Cleaning up when a signal ends the program.
//
// Whatever must not outlive the program (a temporary file, a terminal in raw
// mode) registers an action here. While at least one action is registered,
// every catchable signal whose default action ends the process (SIGHUP,
// SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1,
// SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ,
// SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS and the real-time signals) runs
// the registered actions, newest first, and is then raised again with its
// default action, so that the program ends of that signal and its parent
// sees the usual status (128 + the signal's number in a shell). A signal
// that was ignored when the first action was registered (SIGHUP under
// nohup, SIGXFSZ in weftgen) stays ignored. When the last action is
// cancelled, every signal gets back the action it had before.
//
// Nothing helps against SIGKILL (or SIGSTOP followed by a power cut): what
// an action would have cleaned up stays. Name such things so that a user
// recognises them.
#pragma once

#include <signal.h>

namespace platform {

/// What an action is handed back at registration; -1 when nothing was
/// registered (the table of kMaxCleanupActions is full, or the path is too
/// long).
using CleanupId = int;

constexpr int kMaxCleanupActions = 8;

/// An action called from the signal handler: it may only use
/// async-signal-safe calls (write, tcsetattr, unlink, ...) and must not
/// allocate or lock. `data` is what was given at registration; it must stay
/// valid until the action is cancelled.
using CleanupAction = void (*)(void* data);

/// Removes the file `path` (a copy is kept) when a signal ends the program.
CleanupId on_fatal_signal_remove(const char* path);

/// Calls `action(data)` when a signal ends the program. A terminal guard,
/// for instance, keeps its saved settings and the bytes that leave the
/// alternate screen in an object of its own and registers a function that
/// write()s the bytes and tcsetattr()s the settings.
CleanupId on_fatal_signal_call(CleanupAction action, void* data);

/// Forgets the action `id` (-1 is allowed and does nothing).
void cancel_fatal_signal_action(CleanupId id);

/// Leaves `sig` to whoever handles it now, from the next registration on:
/// no action runs for it and it is not raised again. For a host that uses
/// the signal itself, such as a fuzzing engine whose timer is SIGALRM.
void leave_fatal_signal_alone(int sig);

/// The signals above, in increasing order; `count` receives how many.
const int* fatal_signals(int* count);

/// Holds every one of those signals back in this thread for its lifetime;
/// a signal that arrives meanwhile is delivered when it ends. Makes two
/// steps one for a signal: creating a file and registering its removal,
/// renaming it and cancelling the removal.
class FatalSignalsHeld {
 public:
  FatalSignalsHeld();
  ~FatalSignalsHeld();
  FatalSignalsHeld(const FatalSignalsHeld&) = delete;
  FatalSignalsHeld& operator=(const FatalSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace platform
