// The geometry of the plot that does not depend on SVG: the axes with their ticks (a linear axis in
// steps of 1, 2 or 5 times a power of ten; a logarithmic period axis over whole 1-2-5 values), and
// labels stacked in rows so that none covers another.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace terraquake::plot {

enum class AxisScale {
  Linear,
  Logarithmic,  // the period axis of --log-period: positive values only
};

// An axis from `low` to `high`. Linear: in whole steps of `step` (1, 2 or 5 times a power of
// ten), tick labels with `decimals` decimals. Logarithmic: low and high are 1-2-5 values
// (1, 2 or 5 times a power of ten).
struct Axis {
  AxisScale scale = AxisScale::Linear;
  double low = 0;
  double high = 1;
  double step = 1;
  int32_t decimals = 0;
};

struct Tick {
  double value = 0;
  bool labelled = true;  // false: a grid line only (2-9 times a power of ten on a log axis)
  std::string label;     // "0.02", "1", "0.50"
};

// About eight steps over [low, high]. A single value gets room on both sides, 0 alone the axis
// 0 to 1.
Axis linearAxis(double low, double high);

// The log axis from the largest 1-2-5 value at or below `low` to the smallest at or above `high`
// (both above 0); a single value gets the 1-2-5 values on either side of it.
Axis logAxis(double low, double high);

// Where `v` lies along `axis`: 0 at low, 1 at high (outside for values beyond; NaN for a value of
// 0 or below on a log axis).
double axisFraction(const Axis& axis, double v);

// Whether `v` lies on the axis (within a few float roundings of its ends).
bool onAxis(const Axis& axis, double v);

// The ticks of `axis`, rising. Linear: every step, labelled. Logarithmic: every 1 to 9 times a
// power of ten inside the axis, with 1, 2 and 5 labelled (1 alone when `pixelsPerDecade` leaves
// no room for the others).
std::vector<Tick> axisTicks(const Axis& axis, double pixelsPerDecade = 1000);

// A label's extent along one line (pixels).
struct LabelSpan {
  double left = 0;
  double right = 0;
};

// The row (0, 1, ...) of each label such that labels in one row are at least `gap` apart: each
// label, taken from the left, goes into the lowest row whose last label ends `gap` before it.
std::vector<int32_t> stackLabels(std::span<const LabelSpan> labels, double gap);

// The width of `text` in pixels at `fontSize` (px), as the page's sans-serif font sets it, for
// laying out labels: an upper estimate (DejaVu Sans, the first of the page's fonts).
double textWidth(std::string_view text, double fontSize);

}  // namespace terraquake::plot
