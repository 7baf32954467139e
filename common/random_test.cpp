/*
 * Checks RandomSequence three ways. A long run from seed 42 stays in 0..32767, repeats after
 * reseeding and spreads over the range. Fixed seeds give values worked out by hand, and the
 * default seed matches seed 1. A copy made partway through replays what the original draws next.
 */
#include "common/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// The generator is taken by reference, so each call advances it and a later call continues the
// same sequence.
std::vector<int16_t> take(RandomSequence& r, int n) {
  std::vector<int16_t> out;
  for (int i = 0; i < n; ++i) out.push_back(r.next());
  return out;
}

TEST(RandomSequence, SeededSequenceRepeatsAndStaysInRange) {
  RandomSequence random(42);
  std::vector<int16_t> first;
  std::set<int16_t> distinct;
  int high = 0;
  for (int i = 0; i < 20000; ++i) {
    const int16_t r = random.next();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
    if (i < 50) first.push_back(r);
    if (r >= 16384) ++high;
    distinct.insert(r);
  }
  random.seed(42);
  for (int16_t expected : first) EXPECT_EQ(random.next(), expected);
  RandomSequence other(43);
  EXPECT_NE(take(other, 50), first);
  EXPECT_GT(distinct.size(), 10000u);  // spread over the range
  // Of 20000 draws, about half should be 16384 or more, and 500 either side is allowed.
  EXPECT_NEAR(high, 10000, 500);       // upper half about as often as lower
}

TEST(RandomSequence, KnownValuesForFixedSeeds) {
  // Worked out apart from this code, from state' = state * 1103515245 + 12345 (mod 2^32),
  // value = bits 16..30 of state'.
  struct Case {
    uint32_t seed;
    std::vector<int16_t> values;
  } cases[] = {
      {1, {16838, 5758, 10113, 17515, 31051}},
      {0, {0, 21468, 9988, 22117, 3498}},
      {4711, {26701, 4643, 12511, 4081, 12962}},
  };
  for (const Case& c : cases) {
    RandomSequence r(c.seed);
    EXPECT_EQ(take(r, 5), c.values) << c.seed;
  }
  RandomSequence unseeded;
  RandomSequence one(1);
  EXPECT_EQ(take(unseeded, 5), take(one, 5));
}

TEST(RandomSequence, CopyReplaysFromTheSamePoint) {
  RandomSequence a(7);
  take(a, 3);
  RandomSequence b = a;
  EXPECT_EQ(take(a, 10), take(b, 10));
}

}  // namespace
