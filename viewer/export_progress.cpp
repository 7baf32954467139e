#include "viewer/export_progress.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

double monotonic_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string progress_time_left(double seconds) {
  // Rounded up and kept well inside 64 bits before the conversion.
  const double up = std::ceil(std::fmin(std::fmax(seconds, 1.0), 1e9));
  const int64_t whole = static_cast<int64_t>(up);
  if (whole < 60) return std::to_string(whole) + " s";
  const int64_t rest = whole % 60;
  return std::to_string(whole / 60) + " min " + (rest < 10 ? "0" : "") + std::to_string(rest) +
         " s";
}

ExportProgress::ExportProgress(std::FILE* out, bool show, std::string what, int32_t total,
                               std::function<double()> now)
    : out_(out),
      show_(show && total > 0),
      what_(std::move(what)),
      total_(total),
      now_(now ? std::move(now) : monotonic_seconds) {
  // The line must fit one row of the terminal, or '\r' could not go back
  // over it: a long name is cut.
  constexpr size_t kLongestName = 24;
  if (what_.size() > kLongestName) what_ = what_.substr(0, kLongestName - 3) + "...";
  start_ = now_();
}

ExportProgress::~ExportProgress() { finish(); }

void ExportProgress::blank_on_signal(void* self) {
  const ExportProgress* p = static_cast<const ExportProgress*>(self);
  const int saved_errno = errno;
  const size_t n = static_cast<size_t>(p->blank_length_);
  if (n > 0 && write(p->fd_, p->blank_, n) < 0) {
    // Nothing more can be done from a signal handler.
  }
  errno = saved_errno;
}

// The bytes a signal writes over the line as it is now wide.
void ExportProgress::keep_blank_for_signals() {
  if (fd_ < 0 || shown_length_ + 2 > kMaxBlank) return;
  blank_length_ = 0;  // a signal meanwhile writes nothing half-made
  blank_[0] = '\r';
  std::memset(blank_ + 1, ' ', shown_length_);
  blank_[shown_length_ + 1] = '\r';
  blank_length_ = static_cast<std::sig_atomic_t>(shown_length_ + 2);
  if (cleanup_ < 0) cleanup_ = platform::on_fatal_signal_call(blank_on_signal, this);
}

void ExportProgress::frames_done(int32_t done) {
  if (!show_ || done <= 0 || done >= total_) return;
  const double now = now_();
  const double elapsed = now - start_;
  if (elapsed < kProgressFirstShown) return;
  if (shown_length_ > 0 && now - last_shown_ < kProgressInterval) return;
  const double left = elapsed / done * (total_ - done);
  if (shown_length_ == 0 && elapsed + left <= kProgressWorthShowing) return;
  std::string line = "spinvue: " + what_ + ": frame " + std::to_string(done) + " of " +
                     std::to_string(total_) + ", " + progress_time_left(left) + " left";
  const size_t length = line.size();
  // Blanks over what a longer line before left.
  if (length < shown_length_) line.append(shown_length_ - length, ' ');
  std::fputc('\r', out_);
  std::fputs(line.c_str(), out_);
  std::fflush(out_);
  if (length > shown_length_) {
    shown_length_ = length;
    if (fd_ < 0) fd_ = fileno(out_);
    keep_blank_for_signals();
  }
  last_shown_ = now;
}

void ExportProgress::finish() {
  platform::cancel_fatal_signal_action(cleanup_);
  cleanup_ = -1;
  blank_length_ = 0;
  if (shown_length_ > 0) {
    std::fputc('\r', out_);
    std::fputs(std::string(shown_length_, ' ').c_str(), out_);
    std::fputc('\r', out_);
    std::fflush(out_);
    shown_length_ = 0;
  }
  show_ = false;
}
