#include "excitation/significant_cycles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace terraquake::excitation {
namespace {

// k counted pairs: k + 1 samples alternating 0, amax, 0, ... around L = amax / 2.
std::vector<float> alternating(int32_t k, float amax) {
  std::vector<float> samples;
  for (int32_t i = 0; i <= k; ++i) samples.push_back(i % 2 == 0 ? 0.0f : amax);
  return samples;
}

// A sine of amplitude amax starting at zero, 100 samples per cycle.
std::vector<float> sineCycles(double cycles, float amax) {
  const int32_t n = static_cast<int32_t>(cycles * 100.0);
  std::vector<float> samples;
  for (int32_t i = 1; i <= n; ++i) {
    samples.push_back(static_cast<float>(amax * std::sin(2.0 * std::numbers::pi * i / 100.0)));
  }
  return samples;
}

TEST(CountSignificantCycles, CountedPairs) {
  struct PairCase {
    int32_t k;
    int32_t N;
  };
  const PairCase cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0},  {4, 1},
                            {5, 1}, {7, 1}, {8, 2}, {11, 2}, {12, 3}};
  for (const PairCase& c : cases) {
    EXPECT_EQ(countSignificantCycles(alternating(c.k, 0.3f), 0.3f, 0.5f), c.N) << "k " << c.k;
  }
}

TEST(CountSignificantCycles, SineWave) {
  struct SineCase {
    double cycles;
    float cycleRatio;
    int32_t N;
  };
  const SineCase cases[] = {
      {10.0, 0.65f, 5},  // 10 excursions above L, 20 counted pairs
      {10.5, 0.65f, 5},  // the extra positive half cycle: 22 pairs, m = 5.5
      {12.0, 0.65f, 6},  //
      {10.0, 1.01f, 0},  // L above every sample
  };
  for (const SineCase& c : cases) {
    EXPECT_EQ(countSignificantCycles(sineCycles(c.cycles, 0.25f), 0.25f, c.cycleRatio), c.N)
        << c.cycles << " cycles, ratio " << c.cycleRatio;
  }
}

TEST(CountSignificantCycles, OnlyThePositiveLevelIsWatched) {
  std::vector<float> downward = sineCycles(10.0, 0.25f);
  for (float& a : downward) a = -std::fabs(a);
  EXPECT_EQ(countSignificantCycles(downward, 0.25f, 0.65f), 0);
}

// L = 0.5 * 0.25 = 0.125 exactly. A sample on L makes both its pairs count: two touches are four
// counted pairs and one cycle, from below as from above.
TEST(CountSignificantCycles, SampleOnTheLevelCountsInBothPairs) {
  const std::vector<float> fromBelow = {0.0f, 0.125f, 0.0f, 0.125f, 0.0f};
  const std::vector<float> fromAbove = {0.25f, 0.125f, 0.25f, 0.125f, 0.25f};
  const std::vector<float> justBelow = {0.0f, 0.1249f, 0.0f, 0.1249f, 0.0f};
  EXPECT_EQ(countSignificantCycles(fromBelow, 0.25f, 0.5f), 1);
  EXPECT_EQ(countSignificantCycles(fromAbove, 0.25f, 0.5f), 1);
  EXPECT_EQ(countSignificantCycles(justBelow, 0.25f, 0.5f), 0);
}

TEST(CountSignificantCycles, RecordsWithoutPairs) {
  EXPECT_EQ(countSignificantCycles({}, 0.25f, 0.65f), 0);
  const std::vector<float> one = {0.25f};
  EXPECT_EQ(countSignificantCycles(one, 0.25f, 0.65f), 0);
}

}  // namespace
}  // namespace terraquake::excitation
