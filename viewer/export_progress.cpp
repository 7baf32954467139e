#include "viewer/export_progress.h"

#include <algorithm>
#include <chrono>
#include <cmath>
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
  shown_length_ = std::max(shown_length_, length);
  last_shown_ = now;
}

void ExportProgress::finish() {
  if (shown_length_ > 0) {
    std::fputc('\r', out_);
    std::fputs(std::string(shown_length_, ' ').c_str(), out_);
    std::fputc('\r', out_);
    std::fflush(out_);
    shown_length_ = 0;
  }
  show_ = false;
}
