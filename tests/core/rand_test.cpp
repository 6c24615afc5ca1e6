/*
 * Checks the bounds and repeatability of two generators, one seeded by RandSeed and the other by
 * RandLcgSeed. Each generator keeps its state between calls, so a test that compares draws must
 * seed again first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/rand.h"

TEST(Rand, RangesAndEdges) {
  RandSeed(7);
  EXPECT_EQ(RandInt(0), 0u);
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(RandInt(1), 0u);
    EXPECT_LT(RandInt(10), 10u);
    float u = RandUnit();
    EXPECT_GE(u, 0.0f);
    EXPECT_LT(u, 1.0f);
    float r = RandRange(5, 1);  // reversed bounds: (1, 5]
    EXPECT_GT(r, 1.0f);
    EXPECT_LE(r, 5.0f);
  }
  EXPECT_EQ(RandRange(2, 2), 2.0f);
}

TEST(Rand, ZeroDoesNotDrawButOneDoes) {
  RandSeed(11);
  uint32_t first = RandInt(1000);
  RandSeed(11);
  RandInt(0);
  EXPECT_EQ(RandInt(1000), first);  // RandInt(0) consumed nothing
  RandSeed(11);
  RandInt(1);
  uint32_t second = RandInt(1000);
  RandSeed(11);
  RandInt(1000);
  EXPECT_EQ(RandInt(1000), second);  // RandInt(1) consumed one draw
}

TEST(Rand, SameSeedSameSequence) {
  auto draw = [] {
    RandSeed(1234);
    std::vector<float> v;
    // The comma operator fixes the order, RandInt before RandRange, so both runs draw alike.
    for (int i = 0; i < 50; ++i) v.push_back((float)RandInt(97)), v.push_back(RandRange(-3, 8));
    return v;
  };
  EXPECT_EQ(draw(), draw());
}

TEST(Rand, EnginesOwnGenerator) {
  RandLcgSeed(0);
  // With seed 0 the multiplier drops out and leaves the increment 2531011, whose bits 16 to 30
  // give 38.
  EXPECT_EQ(RandLcgNext(), (2531011u >> 16) & 0x7fffu);
  RandLcgSeed(99);
  for (int i = 0; i < 200; ++i) {
    EXPECT_LE(RandLcgNext(), 32767u);
    int r = RandLcgIntRange(3, 9);
    EXPECT_GE(r, 3);
    EXPECT_LT(r, 9);
    // The integer form leaves out the lower end, (-4, 4], while the float form below leaves out
    // the upper, [-2, 2).
    int s = RandLcgIntSym(4);
    EXPECT_GT(s, -4);
    EXPECT_LE(s, 4);
    float f = RandLcgFloatSym(2);
    EXPECT_GE(f, -2.0f);
    EXPECT_LT(f, 2.0f);
    float g = RandLcgFloatRange(10, 20);
    EXPECT_GE(g, 10.0f);
    EXPECT_LT(g, 20.0f);
  }
  RandLcgSeed(5);
  uint32_t a = RandSelectInt(1, 1000);
  RandLcgSeed(5);
  EXPECT_EQ(RandLcgInt(1000), a);
}

TEST(Rand, TopDrawStaysBelowTheUpperBound) {
  // This seed's first draw is 2^31 - 12, which rounds to 1.0 in single precision.
  const int seed = 22100322;
  RandSeed(seed);
  EXPECT_LT(RandUnit(), 1.0f);
  RandSeed(seed);
  EXPECT_LT(RandRange(1, 5), 5.0f);
  RandSeed(seed);
  // With reversed bounds a unit value of 1.0 would land on 1, the excluded end.
  EXPECT_GT(RandRange(5, 1), 1.0f);
}

TEST(Rand, EnginesOwnGeneratorOnWideRanges) {
  RandLcgSeed(3);
  for (int i = 0; i < 50; ++i) {
    // The width, 4000000000, does not fit in a signed 32-bit int.
    int r = RandLcgIntRange(-2000000000, 2000000000);
    EXPECT_GE(r, -2000000000);
    EXPECT_LT(r, 2000000000);
    int s = RandLcgIntSym(1 << 30);
    EXPECT_GT(s, -(1 << 30));
    EXPECT_LE(s, 1 << 30);
  }
}
