// The progress line of a long export: on a terminal, how far a GIF of many
// frames has got and how long it still needs, erased when it ends.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "os/signals.h"

/// The time left as the line shows it: "3 s", "59 s", "1 min 05 s",
/// "61 min 40 s" (whole seconds, rounded up, at least 1 s).
std::string progress_time_left(double seconds);

/// One line on `out` ("spinvue: WHAT: frame 1200 of 100000, 55 s left", with
/// `what` cut to 24 characters), rewritten in place ('\r' and blanks, no escapes) as
/// frames are done, and blanked out by finish() (or the destructor). It is
/// shown only when `show` is set, and only once the export has run for
/// kProgressFirstShown seconds and the frames so far say it will take more
/// than kProgressWorthShowing seconds in all: a short export writes nothing.
/// It is rewritten at most every kProgressInterval seconds. `now` gives a
/// clock in seconds (by default the monotonic clock). While the line is
/// shown, a signal that ends the program blanks it out first (os/signals.h),
/// so that the shell's prompt does not follow it.
class ExportProgress {
 public:
  ExportProgress(std::FILE* out, bool show, std::string what, int32_t total,
                 std::function<double()> now = nullptr);
  ~ExportProgress();
  ExportProgress(const ExportProgress&) = delete;
  ExportProgress& operator=(const ExportProgress&) = delete;

  /// `done` of the total frames are finished (1..total).
  void frames_done(int32_t done);
  /// Blanks the line out when it was shown; nothing more is shown after.
  void finish();

 private:
  std::FILE* out_;
  bool show_;
  std::string what_;
  int32_t total_;
  std::function<double()> now_;
  double start_ = 0.0;
  double last_shown_ = 0.0;
  size_t shown_length_ = 0;  // the width of the line on the terminal; 0: none shown

  // What the signal action writes: '\r', blanks, '\r'.
  static constexpr size_t kMaxBlank = 160;
  static void blank_on_signal(void* self);
  void keep_blank_for_signals();
  char blank_[kMaxBlank] = {};
  volatile std::sig_atomic_t blank_length_ = 0;
  int fd_ = -1;
  platform::CleanupId cleanup_ = -1;
};

constexpr double kProgressFirstShown = 0.5;    ///< seconds before the line may appear
constexpr double kProgressWorthShowing = 1.0;  ///< seconds an export must take to get one
constexpr double kProgressInterval = 0.2;      ///< seconds between two rewrites
