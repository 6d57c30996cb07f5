#include "excitation/period_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace terraquake::excitation {
namespace {

using cases::SpectrumRange;

struct GridCase {
  SpectrumRange range;  // Tmin, Tmax, Tstep (s)
  int32_t count;        // expected nT
  GridProblem problem;  // expected check
  const char* why;
};

// Counts from the double-precision ratio ((Tmax - Tmin) + Tstep) / Tstep of the float inputs,
// worked out by hand from their binary32 values: 0.02f is a little above 0.02 and 4 + 0.02f over
// it lands just above 201; 0.025f is a little above 0.025 and lands just below 161.
constexpr GridCase kGridCases[] = {
    {{0.0f, 4.0f, 0.02f}, 201, GridProblem::None, "ratio just above 201"},
    {{0.0f, 4.0f, 0.025f}, 160, GridProblem::None, "ratio just below 161: 4.0 is not in the grid"},
    {{0.0f, 2.0f, 0.1f}, 20, GridProblem::None, "ratio just below 21"},
    {{0.0f, 0.0f, 1.0f}, 1, GridProblem::None, "only the zero period"},
    {{0.5f, 0.5f, 0.25f}, 1, GridProblem::None, "one non-zero period"},
    {{0.0f, 4.0f, 0.0f}, 0, GridProblem::None, "Tstep 0: empty, no error"},
    {{0.0f, 4.0f, -0.0f}, 0, GridProblem::None, "Tstep -0 equals 0"},
    {{4.0f, 0.0f, 0.5f}, 0, GridProblem::None, "negative ratio: empty"},
    {{1.0f, 0.0f, 2.0f}, 0, GridProblem::None, "ratio 0.5 truncates to 0"},
    {{4.0f, 0.0f, -0.5f}, 9, GridProblem::None, "descending grid 4.0 .. 0.0"},
    {{0.0f, 9998.0f, 1.0f}, 9999, GridProblem::None, "ratio 9999: full capacity"},
    {{0.0f, 9998.9f, 1.0f}, 9999, GridProblem::None, "ratio 9999.9 truncates to 9999"},
    {{0.0f, 9999.0f, 1.0f}, 9999, GridProblem::TooManyPeriods, "ratio 10000 (held at capacity)"},
    {{0.0f, 3.0e38f, 1.0e-30f}, 9999, GridProblem::TooManyPeriods, "ratio far beyond int32_t"},
    {{-0.5f, 1.0f, 0.5f}, 4, GridProblem::NegativePeriod, "negative Tmin"},
    {{1.0f, -1.0f, -0.5f}, 5, GridProblem::NegativePeriod, "descending below zero"},
    {{-0.0f, 1.0f, 0.5f}, 3, GridProblem::None, "-0.0 is not negative"},
    {{-1.0f, -2.0f, 0.5f}, 0, GridProblem::None, "empty grid of negative periods: nothing walked"},
};

TEST(PeriodGrid, CountsAndChecks) {
  for (const GridCase& c : kGridCases) {
    const PeriodGrid grid = periodGrid(c.range);
    EXPECT_EQ(grid.count, c.count) << c.why;
    EXPECT_EQ(grid.Tmin, c.range.Tmin) << c.why;
    EXPECT_EQ(grid.Tstep, c.range.Tstep) << c.why;
    EXPECT_EQ(checkPeriodGrid(c.range), c.problem) << c.why;
  }
}

TEST(PeriodGrid, RatioThatIsNotFiniteHasTooManyPeriods) {
  const float inf = std::numeric_limits<float>::infinity();
  const SpectrumRange cases[] = {
      {0.0f, inf, 0.5f},   // +inf ratio
      {0.0f, 1.0f, inf},   // inf / inf
      {-inf, 1.0f, 0.5f},  // the grid would start at -inf
  };
  for (const SpectrumRange& range : cases) {
    EXPECT_EQ(checkPeriodGrid(range), GridProblem::TooManyPeriods) << range.Tmax << range.Tstep;
    EXPECT_LE(periodGrid(range).count, kMaxPeriods);
  }
}

TEST(PeriodGrid, PeriodsAreAccumulatedInSinglePrecision) {
  const PeriodGrid grid = periodGrid({0.0f, 4.0f, 0.02f});
  float T16 = -1.0f;
  float last = -1.0f;
  int32_t visits = 0;
  grid.walk([&](int32_t j, float T) {
    EXPECT_EQ(j, visits);
    ++visits;
    if (j == 15) T16 = T;
    last = T;
  });
  EXPECT_EQ(visits, 201);
  // Fifteen single-precision additions of 0.02f fall one ulp short of the nearest float to 0.3.
  EXPECT_EQ(T16, std::nextafter(0.3f, 0.0f));
  EXPECT_NEAR(last, 4.0f, 1e-5f);
}

TEST(PeriodGrid, WalkStartsAtTminAndStepsByTstep) {
  const PeriodGrid grid = periodGrid({0.5f, 2.0f, 0.5f});
  const float expected[] = {0.5f, 1.0f, 1.5f, 2.0f};
  int32_t visits = 0;
  grid.walk([&](int32_t j, float T) {
    ASSERT_LT(j, 4);
    EXPECT_EQ(T, expected[j]);
    ++visits;
  });
  EXPECT_EQ(visits, 4);
}

}  // namespace
}  // namespace terraquake::excitation
