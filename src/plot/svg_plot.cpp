// The spectra plot as SVG text: frame, grid, ticks, labels, series, marks and legend.
#include "plot/svg_plot.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "textio/record_layout.h"

namespace terraquake::plot {

namespace {

// Page and plot-area geometry (pixels).
constexpr int32_t kWidth = 1040;
constexpr int32_t kHeight = 1020;
constexpr int32_t kPlotLeft = 100;
constexpr int32_t kPlotRight = 800;
constexpr int32_t kTitleBaseline = 40;
constexpr int32_t kNoteBaseline = 1000;
// The legend stands right of the plot area, where it never hides a curve.
constexpr int32_t kLegendLeft = 815;
constexpr int32_t kLegendWidth = 215;
constexpr int32_t kLegendRowHeight = 20;

// About this many tick intervals on each axis.
constexpr int32_t kTargetTicks = 8;

// A data value within a few float roundings of a whole step counts as on it, so that a peak of
// 0.8f ends the axis at 0.8 rather than one step above.
constexpr double kStepSlack = 8 * static_cast<double>(std::numeric_limits<float>::epsilon());

struct Series {
  std::string_view name;      // legend text
  std::string_view cssClass;  // class of its polylines
  std::string_view colour;
  float SpectrumRow::*member;
};

struct Panel {
  std::string_view id;
  std::string_view heading;
  std::string_view yTitle;
  int32_t top;
  int32_t bottom;
  std::array<Series, 2> series;
};

constexpr std::array<Panel, 2> kPanels = {{
    {"panel-psa",
     "Pseudo-acceleration response spectra (5 % damping)",
     "PSA (g)",
     110,
     450,
     {{{"PSA-bedrock", "psa-bedrock", "#1f77b4", &SpectrumRow::psaBedrock},
       {"PSA-surface", "psa-surface", "#d62728", &SpectrumRow::psaSurface}}}},
    {"panel-amplification",
     "Spectral amplification",
     "Asa, Asa*",
     580,
     920,
     {{{"Asa", "asa", "#2ca02c", &SpectrumRow::Asa},
       {"Asa*", "asa-star", "#9467bd", &SpectrumRow::AsaStar}}}},
}};

// Each overlaid motion's surface spectrum: thin and light, under the curves of the table.
constexpr Series kOverlaySeries = {"PSA-surface", "overlay-psa-surface", "#f2b6b6",
                                   &SpectrumRow::psaSurface};
constexpr std::string_view kOverlayStrokeWidth = "1";

struct MarkStyle {
  std::string_view name;
  std::string_view cssClass;
  std::string_view colour;
};

constexpr MarkStyle kTeStyle = {"Te", "mark-te", "#ff7f0e"};
constexpr MarkStyle kTsStyle = {"Ts", "mark-ts", "#505050"};

// Where a mark's name stands, just above the frame: the smaller of two periods has its name on
// the left of its line and the larger on the right, so that close marks keep legible names.
enum class LabelSide { Left, Right };

// An axis from `low` to `high` in whole steps of `step` (1, 2 or 5 times a power of ten); tick
// labels carry `decimals` decimals.
struct Axis {
  double low = 0;
  double high = 1;
  double step = 1;
  int32_t decimals = 0;
};

// The smallest and largest finite value seen, if any.
struct Extent {
  bool any = false;
  double low = 0;
  double high = 0;
  void take(float v) {
    if (!std::isfinite(v)) return;
    const double d = v;
    if (!any || d < low) low = d;
    if (!any || d > high) high = d;
    any = true;
  }
};

// About kTargetTicks steps over [low, high]. A single value gets room on both sides, 0 alone the
// axis 0 to 1.
Axis niceAxis(double low, double high) {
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

double xPixel(const Axis& axis, double v) {
  return kPlotLeft + (v - axis.low) / (axis.high - axis.low) * (kPlotRight - kPlotLeft);
}

double yPixel(const Axis& axis, const Panel& panel, double v) {
  return panel.bottom - (v - axis.low) / (axis.high - axis.low) * (panel.bottom - panel.top);
}

void appendNumber(double v, std::string& out) {
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%.2f", v);
  out += text.data();
}

void appendInteger(int32_t v, std::string& out) {
  out += std::to_string(v);
}

void appendTickLabel(const Axis& axis, double v, std::string& out) {
  std::array<char, 512> text{};
  // + 0 turns a tick at -0 into 0.
  std::snprintf(text.data(), text.size(), "%.*f", axis.decimals, v + 0);
  out += text.data();
}

// The ticks of `axis`, k * step for whole k (no accumulated error), at most a few dozen.
template <typename Visit>
void forEachTick(const Axis& axis, Visit visit) {
  const double first = std::round(axis.low / axis.step);
  const double last = std::round(axis.high / axis.step);
  int32_t count = 0;
  for (double k = first; k <= last && count < 4 * kTargetTicks; k += 1, ++count) {
    visit(k * axis.step);
  }
}

// A value of the results file as it is printed there (F8.3), without its blanks.
std::string periodText(float value) {
  std::string field;
  textio::formatReal(value, 8, 3, field);
  const std::size_t start = field.find_first_not_of(' ');
  return start == std::string::npos ? field : field.substr(start);
}

void appendFrameAndTicks(const Panel& panel, const Axis& xAxis, const Axis& yAxis,
                         std::string& out) {
  const int32_t plotWidth = kPlotRight - kPlotLeft;
  const int32_t plotHeight = panel.bottom - panel.top;
  out += "<text class=\"panel-heading\" x=\"";
  appendInteger(kPlotLeft, out);
  out += "\" y=\"";
  appendInteger(panel.top - 26, out);
  out += "\" font-size=\"15\" font-weight=\"bold\">";
  appendXmlText(panel.heading, out);
  out += "</text>\n";

  // Grid and tick labels.
  forEachTick(xAxis, [&](double v) {
    const double x = xPixel(xAxis, v);
    out += "<line class=\"grid\" x1=\"";
    appendNumber(x, out);
    out += "\" y1=\"";
    appendInteger(panel.top, out);
    out += "\" x2=\"";
    appendNumber(x, out);
    out += "\" y2=\"";
    appendInteger(panel.bottom + 5, out);
    out += "\" stroke=\"#d8d8d8\"/>\n<text class=\"x-tick\" x=\"";
    appendNumber(x, out);
    out += "\" y=\"";
    appendInteger(panel.bottom + 20, out);
    out += "\" text-anchor=\"middle\">";
    appendTickLabel(xAxis, v, out);
    out += "</text>\n";
  });
  forEachTick(yAxis, [&](double v) {
    const double y = yPixel(yAxis, panel, v);
    out += "<line class=\"grid\" x1=\"";
    appendInteger(kPlotLeft - 5, out);
    out += "\" y1=\"";
    appendNumber(y, out);
    out += "\" x2=\"";
    appendInteger(kPlotRight, out);
    out += "\" y2=\"";
    appendNumber(y, out);
    out += "\" stroke=\"#d8d8d8\"/>\n<text class=\"y-tick\" x=\"";
    appendInteger(kPlotLeft - 9, out);
    out += "\" y=\"";
    appendNumber(y, out);
    out += "\" dy=\"0.35em\" text-anchor=\"end\">";
    appendTickLabel(yAxis, v, out);
    out += "</text>\n";
  });

  out += "<rect class=\"frame\" x=\"";
  appendInteger(kPlotLeft, out);
  out += "\" y=\"";
  appendInteger(panel.top, out);
  out += "\" width=\"";
  appendInteger(plotWidth, out);
  out += "\" height=\"";
  appendInteger(plotHeight, out);
  out += "\" fill=\"none\" stroke=\"#000000\"/>\n";

  // Axis titles.
  out += "<text class=\"axis-title\" x=\"";
  appendInteger(kPlotLeft + plotWidth / 2, out);
  out += "\" y=\"";
  appendInteger(panel.bottom + 44, out);
  out += "\" text-anchor=\"middle\">Period T (s)</text>\n";
  out += "<text class=\"axis-title\" transform=\"translate(";
  appendInteger(kPlotLeft - 62, out);
  out += " ";
  appendInteger(panel.top + plotHeight / 2, out);
  out += ") rotate(-90)\" text-anchor=\"middle\">";
  appendXmlText(panel.yTitle, out);
  out += "</text>\n";
}

// One series: each run of consecutive rows with a finite period and value is one polyline; a
// run of one row is a dot. Returns whether anything was drawn.
bool appendSeries(const SpectraTable& table, const Series& series, const Panel& panel,
                  const Axis& xAxis, const Axis& yAxis, std::string& out,
                  std::string_view strokeWidth = "2") {
  std::string points;
  int32_t runLength = 0;
  double lastX = 0;
  double lastY = 0;
  bool drawn = false;
  const auto flush = [&]() {
    if (runLength == 1) {
      out += "<circle class=\"";
      out += series.cssClass;
      out += "\" cx=\"";
      appendNumber(lastX, out);
      out += "\" cy=\"";
      appendNumber(lastY, out);
      out += "\" r=\"2.5\" fill=\"";
      out += series.colour;
      out += "\"/>\n";
    } else if (runLength > 1) {
      out += "<polyline class=\"";
      out += series.cssClass;
      out += "\" fill=\"none\" stroke=\"";
      out += series.colour;
      out += "\" stroke-width=\"";
      out += strokeWidth;
      out += "\" stroke-linejoin=\"round\" points=\"";
      out += points;
      out += "\"/>\n";
    }
    drawn = drawn || runLength > 0;
    points.clear();
    runLength = 0;
  };
  for (int32_t i = 0; i < table.rowCount; ++i) {
    const SpectrumRow& row = table.rows[static_cast<std::size_t>(i)];
    const float value = row.*series.member;
    if (!std::isfinite(row.Tstr) || !std::isfinite(value)) {
      flush();
      continue;
    }
    lastX = xPixel(xAxis, row.Tstr);
    lastY = yPixel(yAxis, panel, value);
    if (runLength > 0) points += ' ';
    appendNumber(lastX, points);
    points += ',';
    appendNumber(lastY, points);
    ++runLength;
  }
  flush();
  return drawn;
}

// A dashed vertical line at a known period inside the period axis, with its name at the top.
void appendMarkLine(const MarkStyle& style, const PeriodMark& mark, LabelSide side,
                    const Panel& panel, const Axis& xAxis, std::string& out) {
  if (!mark.known || mark.value < xAxis.low || mark.value > xAxis.high) return;
  const double x = xPixel(xAxis, mark.value);
  out += "<line class=\"";
  out += style.cssClass;
  out += "\" x1=\"";
  appendNumber(x, out);
  out += "\" y1=\"";
  appendInteger(panel.top, out);
  out += "\" x2=\"";
  appendNumber(x, out);
  out += "\" y2=\"";
  appendInteger(panel.bottom, out);
  out += "\" stroke=\"";
  out += style.colour;
  out += "\" stroke-width=\"1.5\" stroke-dasharray=\"7 4\"/>\n<text x=\"";
  appendNumber(side == LabelSide::Left ? x - 3 : x + 3, out);
  out += "\" y=\"";
  appendInteger(panel.top - 5, out);
  out += side == LabelSide::Left ? "\" text-anchor=\"end" : "\" text-anchor=\"start";
  out += "\" fill=\"";
  out += style.colour;
  out += "\">";
  out += style.name;
  out += "</text>\n";
}

// The legend box in the top right corner of the plot area: the two series, the overlaid
// motions if any, then the known marks with their values.
void appendLegend(const Panel& panel, const PeriodMarks& marks, const Axis& xAxis,
                  std::size_t overlayCount, std::string& out) {
  struct Entry {
    std::string_view colour;
    bool dashed;
    std::string label;
  };
  std::array<Entry, 5> entries{};
  std::size_t count = 0;
  for (const Series& series : panel.series) {
    entries[count++] = {series.colour, false, std::string(series.name)};
  }
  if (overlayCount > 0) {
    // "PSA-surface, 7 motions": short enough for the legend box.
    std::string label = std::string(kOverlaySeries.name) + ", " + std::to_string(overlayCount);
    label += overlayCount == 1 ? " motion" : " motions";
    entries[count++] = {kOverlaySeries.colour, false, label};
  }
  for (const auto& [style, mark] : {std::pair{kTeStyle, marks.Te}, std::pair{kTsStyle, marks.Ts}}) {
    if (!mark.known) continue;
    std::string label = std::string(style.name) + " = " + periodText(mark.value) + " s";
    if (mark.value < xAxis.low || mark.value > xAxis.high) label += " (off axis)";
    entries[count++] = {style.colour, true, label};
  }
  const int32_t left = kLegendLeft;
  const int32_t top = panel.top;
  out += "<g class=\"legend\">\n<rect x=\"";
  appendInteger(left, out);
  out += "\" y=\"";
  appendInteger(top, out);
  out += "\" width=\"";
  appendInteger(kLegendWidth, out);
  out += "\" height=\"";
  appendInteger(static_cast<int32_t>(count) * kLegendRowHeight + 10, out);
  out += "\" fill=\"#ffffff\" fill-opacity=\"0.9\" stroke=\"#808080\"/>\n";
  for (std::size_t i = 0; i < count; ++i) {
    const int32_t y = top + 5 + kLegendRowHeight / 2 + static_cast<int32_t>(i) * kLegendRowHeight;
    out += "<line x1=\"";
    appendInteger(left + 10, out);
    out += "\" y1=\"";
    appendInteger(y, out);
    out += "\" x2=\"";
    appendInteger(left + 40, out);
    out += "\" y2=\"";
    appendInteger(y, out);
    out += "\" stroke=\"";
    out += entries[i].colour;
    out += entries[i].dashed ? "\" stroke-width=\"1.5\" stroke-dasharray=\"7 4\"/>\n"
                             : "\" stroke-width=\"2\"/>\n";
    out += "<text x=\"";
    appendInteger(left + 48, out);
    out += "\" y=\"";
    appendInteger(y, out);
    out += "\" dy=\"0.35em\">";
    appendXmlText(entries[i].label, out);
    out += "</text>\n";
  }
  out += "</g>\n";
}

void appendCentredNote(const Panel& panel, std::string_view note, std::string& out) {
  out += "<text class=\"note\" x=\"";
  appendInteger((kPlotLeft + kPlotRight) / 2, out);
  out += "\" y=\"";
  appendInteger((panel.top + panel.bottom) / 2, out);
  out += "\" text-anchor=\"middle\" fill=\"#a00000\">";
  appendXmlText(note, out);
  out += "</text>\n";
}

// Length of the UTF-8 sequence that starts `text` (RFC 3629, and no U+FFFE or U+FFFF, which
// XML does not allow), or 0 when it is not one.
std::size_t utf8SequenceLength(std::string_view text) {
  struct Lead {
    unsigned char first, last;            // range of the lead byte
    unsigned char secondLow, secondHigh;  // range of the byte after it
    std::size_t length;
  };
  constexpr std::array<Lead, 7> kLeads = {{
      {0xC2, 0xDF, 0x80, 0xBF, 2},
      {0xE0, 0xE0, 0xA0, 0xBF, 3},
      {0xE1, 0xEC, 0x80, 0xBF, 3},
      {0xED, 0xED, 0x80, 0x9F, 3},
      {0xEE, 0xEF, 0x80, 0xBF, 3},
      {0xF0, 0xF0, 0x90, 0xBF, 4},
      {0xF1, 0xF4, 0x80, 0xBF, 4},
  }};
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  for (const Lead& lead : kLeads) {
    if (byte(0) < lead.first || byte(0) > lead.last) continue;
    if (text.size() < lead.length) return 0;
    const unsigned char secondHigh = byte(0) == 0xF4 ? 0x8F : lead.secondHigh;
    if (byte(1) < lead.secondLow || byte(1) > secondHigh) return 0;
    for (std::size_t i = 2; i < lead.length; ++i) {
      if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    if (byte(0) == 0xEF && byte(1) == 0xBF && (byte(2) == 0xBE || byte(2) == 0xBF)) return 0;
    return lead.length;
  }
  return 0;
}

}  // namespace

void appendXmlText(std::string_view text, std::string& out) {
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text.front());
    if (c >= 0x80) {
      const std::size_t length = utf8SequenceLength(text);
      if (length == 0) {
        out += '?';
        text.remove_prefix(1);
      } else {
        out += text.substr(0, length);
        text.remove_prefix(length);
      }
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c < 0x20 ? '?' : static_cast<char>(c);
    }
    text.remove_prefix(1);
  }
}

void renderSpectraSvg(const SpectraTable& table, const PeriodMarks& marks,
                      std::string_view fileName, std::string& out) {
  renderSpectraSvg(table, marks, {}, fileName, out);
}

void renderSpectraSvg(const SpectraTable& table, const PeriodMarks& marks,
                      std::span<const SpectraTable* const> overlays, std::string_view fileName,
                      std::string& out) {
  // The period axis is shared by both panels; each panel's value axis starts at 0 or below.
  Extent periods;
  std::array<Extent, 2> values;
  for (int32_t i = 0; i < table.rowCount; ++i) {
    const SpectrumRow& row = table.rows[static_cast<std::size_t>(i)];
    if (!std::isfinite(row.Tstr)) continue;
    periods.take(row.Tstr);
    for (std::size_t p = 0; p < kPanels.size(); ++p) {
      for (const Series& series : kPanels[p].series) values[p].take(row.*series.member);
    }
  }
  for (const SpectraTable* overlay : overlays) {
    for (int32_t i = 0; i < overlay->rowCount; ++i) {
      const SpectrumRow& row = overlay->rows[static_cast<std::size_t>(i)];
      if (!std::isfinite(row.Tstr)) continue;
      periods.take(row.Tstr);
      values[0].take(row.*kOverlaySeries.member);
    }
  }
  const Axis xAxis = periods.any ? niceAxis(periods.low, periods.high) : niceAxis(0, 1);

  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
  appendInteger(kWidth, out);
  out += "\" height=\"";
  appendInteger(kHeight, out);
  out += "\" viewBox=\"0 0 ";
  appendInteger(kWidth, out);
  out += " ";
  appendInteger(kHeight, out);
  out += "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\" font-size=\"13\">\n";
  out += "<title>Terraquake spectra: ";
  appendXmlText(fileName, out);
  out += "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  out += "<text class=\"title\" x=\"";
  appendInteger(kWidth / 2, out);
  out += "\" y=\"";
  appendInteger(kTitleBaseline, out);
  out += "\" text-anchor=\"middle\" font-size=\"19\" font-weight=\"bold\">Terraquake spectra: ";
  appendXmlText(fileName, out);
  out += "</text>\n";

  for (std::size_t p = 0; p < kPanels.size(); ++p) {
    const Panel& panel = kPanels[p];
    const Axis yAxis = values[p].any ? niceAxis(values[p].low < 0 ? values[p].low : 0,
                                                values[p].high > 0 ? values[p].high : 0)
                                     : niceAxis(0, 1);
    out += "<g class=\"panel\" id=\"";
    out += panel.id;
    out += "\">\n";
    appendFrameAndTicks(panel, xAxis, yAxis, out);
    const bool teFirst = marks.Te.known && marks.Ts.known && marks.Te.value < marks.Ts.value;
    const bool tsFirst = marks.Te.known && marks.Ts.known && !teFirst;
    appendMarkLine(kTeStyle, marks.Te, teFirst ? LabelSide::Left : LabelSide::Right, panel, xAxis,
                   out);
    appendMarkLine(kTsStyle, marks.Ts, tsFirst ? LabelSide::Left : LabelSide::Right, panel, xAxis,
                   out);
    if (p == 0) {
      for (const SpectraTable* overlay : overlays) {
        appendSeries(*overlay, kOverlaySeries, panel, xAxis, yAxis, out, kOverlayStrokeWidth);
      }
    }
    bool drawn = false;
    for (const Series& series : panel.series) {
      drawn = appendSeries(table, series, panel, xAxis, yAxis, out) || drawn;
    }
    if (table.rowCount == 0) {
      appendCentredNote(panel, "No spectrum rows in this file", out);
    } else if (!drawn) {
      appendCentredNote(panel, "No finite values to plot", out);
    }
    appendLegend(panel, marks, xAxis, p == 0 ? overlays.size() : 0, out);
    out += "</g>\n";
  }

  if (table.skippedValues > 0 || table.skippedRows > 0) {
    out += "<text class=\"note\" x=\"";
    appendInteger(kPlotLeft, out);
    out += "\" y=\"";
    appendInteger(kNoteBaseline, out);
    out += "\" fill=\"#a00000\">";
    if (table.skippedValues > 0) {
      appendInteger(table.skippedValues, out);
      out += table.skippedValues == 1 ? " value is" : " values are";
      out += " not a finite number (NaN, Infinity or asterisks) and not plotted";
    }
    if (table.skippedRows > 0) {
      if (table.skippedValues > 0) out += "; ";
      appendInteger(table.skippedRows, out);
      out += table.skippedRows == 1 ? " line is" : " lines are";
      out += " no row of five values and left out";
    }
    out += "</text>\n";
  }
  out += "</svg>\n";
}

}  // namespace terraquake::plot
