// A small pseudo-random generator that is a plain value: copy it to replay a
// sequence, seed it to start one.
#pragma once

#include <cstdint>

/// A linear congruential generator (multiplier 1103515245, increment 12345,
/// modulo 2^32) that gives bits 16..30 of its state: values 0..32767. A given
/// seed always gives the same sequence.
class RandomSequence {
 public:
  /// The state a sequence starts from when nobody seeds it.
  static constexpr uint32_t kDefaultSeed = 1;

  explicit RandomSequence(uint32_t seed = kDefaultSeed) : state_(seed) {}

  /// Starts the sequence again from `seed`.
  void seed(uint32_t seed) { state_ = seed; }

  /// The state: seeding another sequence with it continues this one.
  uint32_t state() const { return state_; }

  /// The next value, 0..32767.
  int16_t next() {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int16_t>((state_ >> 16) & 0x7FFFu);
  }

 private:
  uint32_t state_;
};
