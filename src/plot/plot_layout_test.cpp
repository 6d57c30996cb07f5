#include "plot/plot_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace terraquake::plot {
namespace {

std::vector<std::string> labelsOf(const std::vector<Tick>& ticks) {
  std::vector<std::string> labels;
  for (const Tick& tick : ticks) {
    if (tick.labelled) labels.push_back(tick.label);
  }
  return labels;
}

// The ends of a log axis are the 1-2-5 values around the data; a value within float rounding of
// one (0.02f is just below 0.02) counts as on it.
TEST(LogAxis, Ends) {
  struct Case {
    double low, high;
    double axisLow, axisHigh;
    const char* why;
  };
  const Case cases[] = {
      {0.02f, 3.0f, 0.02, 5, "the example's grid without 0"},
      {0.02, 2.0, 0.02, 2, "ends on 1-2-5 values"},
      {0.011, 1.9, 0.01, 2, "just past 1 and just below 2"},
      {0.8f, 0.8f, 0.5, 1, "one period: the values either side"},
      {0.5, 0.5, 0.2, 1, "one period on a 1-2-5 value"},
      {0.001, 10, 0.001, 10, "decades"},
      {0.000001, 99999, 0.000001, 100000, "the whole F12.6 range"},
      {0.3f, 0.31f, 0.2, 0.5, "inside one step"},
  };
  for (const Case& c : cases) {
    const Axis axis = logAxis(c.low, c.high);
    EXPECT_EQ(axis.scale, AxisScale::Logarithmic);
    EXPECT_NEAR(axis.low, c.axisLow, c.axisLow * 1e-12) << c.why;
    EXPECT_NEAR(axis.high, c.axisHigh, c.axisHigh * 1e-12) << c.why;
  }
}

// A decade gets grid lines at 1 to 9 times its power of ten, labels at 1, 2 and 5; a narrow one
// labels the powers of ten only, and a crowded axis every other power.
TEST(LogAxis, Ticks) {
  const Axis axis = logAxis(0.02, 3);
  const std::vector<Tick> ticks = axisTicks(axis, 300);
  EXPECT_EQ(labelsOf(ticks),
            (std::vector<std::string>{"0.02", "0.05", "0.1", "0.2", "0.5", "1", "2", "5"}));
  ASSERT_EQ(ticks.size(), 22u);  // 0.02-0.09, 0.1-0.9, 1-5
  EXPECT_FALSE(ticks[1].labelled);
  EXPECT_NEAR(ticks[1].value, 0.03, 1e-15);
  EXPECT_EQ(labelsOf(axisTicks(axis, 100)), (std::vector<std::string>{"0.1", "1"}));
  EXPECT_EQ(labelsOf(axisTicks(logAxis(0.000001, 99999), 30)),
            (std::vector<std::string>{"0.000001", "0.0001", "0.01", "1", "100", "10000"}));
}

TEST(LogAxis, Fraction) {
  const Axis axis = logAxis(0.01, 10);
  EXPECT_DOUBLE_EQ(axisFraction(axis, 0.01), 0.0);
  EXPECT_DOUBLE_EQ(axisFraction(axis, 0.1), 1.0 / 3);
  EXPECT_DOUBLE_EQ(axisFraction(axis, 10), 1.0);
  EXPECT_TRUE(std::isnan(axisFraction(axis, 0)));
  EXPECT_TRUE(onAxis(axis, 10.0f));
  EXPECT_FALSE(onAxis(axis, 11));
  EXPECT_FALSE(onAxis(axis, 0));
}

TEST(LinearAxis, Steps) {
  struct Case {
    double low, high;
    double axisLow, axisHigh, step;
    const char* why;
  };
  const Case cases[] = {
      {0, 0.8f, 0, 0.8, 0.2, "a float peak of 0.8 ends on 0.8 (0.8f / 8 is above 0.1: by 0.2)"},
      {0, 3, 0, 3, 0.5, "the example's grid"},
      {0, 0, 0, 1, 0.2, "0 alone"},
      {0.25, 0.25, 0.1, 0.4, 0.05, "one value"},
  };
  for (const Case& c : cases) {
    const Axis axis = linearAxis(c.low, c.high);
    EXPECT_NEAR(axis.low, c.axisLow, 1e-12) << c.why;
    EXPECT_NEAR(axis.high, c.axisHigh, 1e-12) << c.why;
    EXPECT_NEAR(axis.step, c.step, 1e-12) << c.why;
  }
  EXPECT_EQ(labelsOf(axisTicks(linearAxis(0, 0.8f))),
            (std::vector<std::string>{"0.0", "0.2", "0.4", "0.6", "0.8"}));
}

TEST(StackLabels, RowsByOverlap) {
  struct Case {
    std::vector<LabelSpan> labels;
    std::vector<int32_t> rows;
    const char* why;
  };
  const Case cases[] = {
      {{{100, 115}, {300, 315}}, {0, 0}, "apart: one row"},
      {{{100, 115}, {102, 117}}, {0, 1}, "Te 0.456 s, Ts 0.460 s: stacked"},
      {{{102, 117}, {100, 115}}, {1, 0}, "taken from the left, whatever the order given"},
      {{{100, 115}, {118, 130}}, {0, 1}, "closer than the gap"},
      {{{100, 115}, {119, 130}}, {0, 0}, "exactly the gap apart"},
      {{{100, 115}, {105, 120}, {110, 125}, {140, 150}}, {0, 1, 2, 0}, "three close, one apart"},
      {{}, {}, "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(stackLabels(c.labels, 4), c.rows) << c.why;
}

TEST(TextWidth, Estimate) {
  EXPECT_DOUBLE_EQ(textWidth("", 13), 0);
  EXPECT_GT(textWidth("Te", 13), 13);
  EXPECT_DOUBLE_EQ(textWidth("\xC3\xA9", 10), textWidth("e", 10));  // one character
  EXPECT_LT(textWidth("a b", 10), textWidth("abc", 10));
  // DejaVu Sans sets "0.250 g" in 3.82 em (four digits of 0.636, a point and a blank of 0.318, a
  // g of 0.635): the estimate is not below, and not far above.
  EXPECT_GE(textWidth("0.250 g", 10), 38.2);
  EXPECT_LE(textWidth("0.250 g", 10), 42);
}

}  // namespace
}  // namespace terraquake::plot
