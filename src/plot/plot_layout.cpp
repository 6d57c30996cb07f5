// Axes, ticks and stacked labels of the plot.
#include "plot/plot_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace terraquake::plot {

namespace {

// About this many tick intervals on a linear axis.
constexpr int32_t kTargetTicks = 8;

// A data value within a few float roundings of a whole step counts as on it, so that a peak of
// 0.8f ends the axis at 0.8 rather than one step above.
constexpr double kStepSlack = 8 * static_cast<double>(std::numeric_limits<float>::epsilon());

// The multiples of a power of ten that a log axis labels, and that its ends are.
constexpr std::array<int32_t, 3> kLogSteps = {1, 2, 5};

// Below this many pixels per decade a log axis labels only the powers of ten.
constexpr double kMinPixelsFor125 = 160;

// A log axis spans at most this many decades (the F12.6 periods span 11).
constexpr int32_t kMaxDecades = 40;

std::string fixedText(double v, int32_t decimals) {
  std::array<char, 512> text{};
  // + 0 turns a tick at -0 into 0.
  std::snprintf(text.data(), text.size(), "%.*f", decimals, v + 0);
  return text.data();
}

// m x 10^e.
double scaled(int32_t m, int32_t e) {
  return m * std::pow(10.0, e);
}

// The 1-2-5 value at or below `v` (above 0), as m x 10^e.
void logStepAtOrBelow(double v, int32_t& m, int32_t& e) {
  e = static_cast<int32_t>(std::floor(std::log10(v)));
  m = 1;
  for (const int32_t step : kLogSteps) {
    if (scaled(step, e) <= v * (1 + kStepSlack)) m = step;
  }
  // log10 rounded up across a power of ten.
  if (scaled(1, e + 1) <= v * (1 + kStepSlack)) {
    m = 1;
    e += 1;
  }
}

// The next 1-2-5 value above m x 10^e.
void nextLogStep(int32_t& m, int32_t& e) {
  if (m == 1) {
    m = 2;
  } else if (m == 2) {
    m = 5;
  } else {
    m = 1;
    e += 1;
  }
}

void previousLogStep(int32_t& m, int32_t& e) {
  if (m == 5) {
    m = 2;
  } else if (m == 2) {
    m = 1;
  } else {
    m = 5;
    e -= 1;
  }
}

}  // namespace

Axis linearAxis(double low, double high) {
  if (!(high > low)) {
    const double pad = low == 0 ? 1 : std::fabs(low) / 2;
    low = low == 0 ? 0 : low - pad;
    high = high + pad;
  }
  const double raw = (high - low) / kTargetTicks;
  const double exponent = std::floor(std::log10(raw));
  const double power = std::pow(10, exponent);
  const double fraction = raw / power;
  int32_t multiple = 10;
  if (fraction <= 1) {
    multiple = 1;
  } else if (fraction <= 2) {
    multiple = 2;
  } else if (fraction <= 5) {
    multiple = 5;
  }
  Axis axis;
  axis.step = multiple * power;
  // |exponent| is at most a few hundred for any double, so the conversion is in range.
  const int32_t stepExponent = static_cast<int32_t>(exponent) + (multiple == 10 ? 1 : 0);
  axis.decimals = stepExponent < 0 ? -stepExponent : 0;
  axis.low = std::floor(low / axis.step + kStepSlack) * axis.step;
  axis.high = std::ceil(high / axis.step - kStepSlack) * axis.step;
  if (!(axis.high > axis.low)) axis.high = axis.low + axis.step;
  return axis;
}

Axis logAxis(double low, double high) {
  Axis axis;
  axis.scale = AxisScale::Logarithmic;
  int32_t lowM = 1;
  int32_t lowE = 0;
  logStepAtOrBelow(low, lowM, lowE);
  int32_t highM = 1;
  int32_t highE = 0;
  logStepAtOrBelow(high, highM, highE);
  if (scaled(highM, highE) < high * (1 - kStepSlack)) nextLogStep(highM, highE);
  if (!(scaled(highM, highE) > scaled(lowM, lowE))) {
    previousLogStep(lowM, lowE);
    nextLogStep(highM, highE);
  }
  if (highE - lowE > kMaxDecades) lowE = highE - kMaxDecades;
  axis.low = scaled(lowM, lowE);
  axis.high = scaled(highM, highE);
  axis.step = 0;
  axis.decimals = 0;
  return axis;
}

double axisFraction(const Axis& axis, double v) {
  if (axis.scale == AxisScale::Linear) return (v - axis.low) / (axis.high - axis.low);
  if (!(v > 0)) return NAN;
  return (std::log10(v) - std::log10(axis.low)) / (std::log10(axis.high) - std::log10(axis.low));
}

bool onAxis(const Axis& axis, double v) {
  const double f = axisFraction(axis, v);
  return f >= -kStepSlack && f <= 1 + kStepSlack;
}

std::vector<Tick> axisTicks(const Axis& axis, double pixelsPerDecade) {
  std::vector<Tick> ticks;
  if (axis.scale == AxisScale::Linear) {
    // k * step for whole k (no accumulated error), at most a few dozen.
    const double first = std::round(axis.low / axis.step);
    const double last = std::round(axis.high / axis.step);
    int32_t count = 0;
    for (double k = first; k <= last && count < 4 * kTargetTicks; k += 1, ++count) {
      ticks.push_back({k * axis.step, true, fixedText(k * axis.step, axis.decimals)});
    }
    return ticks;
  }
  const bool all125 = pixelsPerDecade >= kMinPixelsFor125;
  // Labels of the powers of ten only: every decade, or every other one when they would crowd.
  const int32_t decadeStride = pixelsPerDecade >= 45 ? 1 : pixelsPerDecade >= 22 ? 2 : 5;
  int32_t e = static_cast<int32_t>(std::floor(std::log10(axis.low))) - 1;
  for (int32_t decade = 0; decade < kMaxDecades + 3; ++decade, ++e) {
    for (int32_t m = 1; m <= 9; ++m) {
      const double v = scaled(m, e);
      if (v < axis.low * (1 - kStepSlack) || v > axis.high * (1 + kStepSlack)) continue;
      const bool labelled = (m == 1 && e % decadeStride == 0) || (all125 && (m == 2 || m == 5));
      ticks.push_back({v, labelled, fixedText(v, e < 0 ? -e : 0)});
    }
  }
  return ticks;
}

std::vector<int32_t> stackLabels(std::span<const LabelSpan> labels, double gap) {
  std::vector<std::size_t> order(labels.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return labels[a].left < labels[b].left; });
  std::vector<int32_t> rows(labels.size(), 0);
  std::vector<double> rowEnds;  // the right end of the last label of each row
  for (const std::size_t k : order) {
    std::size_t row = 0;
    while (row < rowEnds.size() && labels[k].left < rowEnds[row] + gap) ++row;
    if (row == rowEnds.size()) rowEnds.push_back(0);
    rowEnds[row] = labels[k].right;
    rows[k] = static_cast<int32_t>(row);
  }
  return rows;
}

double textWidth(std::string_view text, double fontSize) {
  // DejaVu Sans advance widths, rounded up by class (em): a UTF-8 sequence is one character.
  constexpr std::string_view kNarrow = " .,:;'|!()[]{}/ijlI";
  constexpr std::string_view kSemiNarrow = "frt-*\"";
  constexpr std::string_view kWide = "mwMW%";
  double ems = 0;
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) == 0x80) continue;
    if (kNarrow.find(c) != std::string_view::npos) {
      ems += 0.33;
    } else if (kSemiNarrow.find(c) != std::string_view::npos) {
      ems += 0.45;
    } else if (kWide.find(c) != std::string_view::npos) {
      ems += 1.0;
    } else if (c >= 'A' && c <= 'Z') {
      ems += 0.77;
    } else {
      ems += 0.64;
    }
  }
  return ems * fontSize;
}

}  // namespace terraquake::plot
