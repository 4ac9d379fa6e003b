/*
 * Pins the generator's exact output for seed 1, and checks that reseeding restarts the sequence
 * and draws stay within kRandMax.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

TEST(Random, MatchesTheFifteenBitGenerator) {
  platform::SeedRandom(1);
  const int want[] = {41, 18467, 6334, 26500, 19169};
  for (int w : want) EXPECT_EQ(platform::Rand(), w);
  platform::SeedRandom(1);
  EXPECT_EQ(platform::Rand(), 41);
  for (int i = 0; i < 10000; ++i) {
    int r = platform::Rand();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, platform::kRandMax);
  }
}
