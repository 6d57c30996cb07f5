#include "plot/svg_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plot/spectra_table.h"

namespace terraquake::plot {
namespace {

struct Point {
  double x;
  double y;
};

// The part of the document that belongs to one panel.
std::string panelOf(const std::string& svg, std::string_view id) {
  const std::size_t start = svg.find("id=\"" + std::string(id) + "\"");
  if (start == std::string::npos) return "";
  const std::size_t end = svg.find("<g class=\"panel\"", start);
  return svg.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The elements of `svg` that start with `opening` (e.g. "<polyline class=\"asa\""): the text of
// each start tag, and the character data after it up to the next '<'.
struct Element {
  std::string tag;
  std::string content;
};

std::vector<Element> elements(std::string_view svg, std::string_view opening) {
  std::vector<Element> found;
  for (std::size_t at = svg.find(opening); at != std::string_view::npos;
       at = svg.find(opening, at + 1)) {
    // The class must be whole: "asa" is not "asa-star".
    const char next = at + opening.size() < svg.size() ? svg[at + opening.size()] : '>';
    if (next != ' ' && next != '>' && next != '/') continue;
    const std::size_t tagEnd = svg.find('>', at);
    const std::size_t contentEnd = svg.find('<', tagEnd);
    found.push_back({std::string(svg.substr(at, tagEnd - at)),
                     std::string(svg.substr(tagEnd + 1, contentEnd - tagEnd - 1))});
  }
  return found;
}

// The value of attribute `name` in a start tag.
std::string attribute(const std::string& tag, std::string_view name) {
  const std::string key = " " + std::string(name) + "=\"";
  const std::size_t at = tag.find(key);
  if (at == std::string::npos) return "";
  const std::size_t start = at + key.size();
  return tag.substr(start, tag.find('"', start) - start);
}

// Every point of every polyline of `cssClass`, in document order, one list per polyline.
std::vector<std::vector<Point>> polylines(const std::string& svg, std::string_view cssClass) {
  std::vector<std::vector<Point>> lines;
  for (const Element& e : elements(svg, "<polyline class=\"" + std::string(cssClass) + "\"")) {
    std::vector<Point> points;
    std::istringstream text(attribute(e.tag, "points"));
    Point p{};
    char comma = 0;
    while (text >> p.x >> comma >> p.y) points.push_back(p);
    lines.push_back(points);
  }
  return lines;
}

// The pixel position of the tick labelled with `value` ("x-tick": its x, "y-tick": its y).
double tickPosition(const std::string& panel, std::string_view axis, double value) {
  for (const Element& e : elements(panel, "<text class=\"" + std::string(axis) + "\"")) {
    if (std::stod(e.content) == value)
      return std::stod(attribute(e.tag, axis == "x-tick" ? "x" : "y"));
  }
  ADD_FAILURE() << "no " << axis << " labelled " << value;
  return NAN;
}

Point highest(const std::vector<Point>& points) {
  Point top = points.at(0);
  for (const Point& p : points) {
    if (p.y < top.y) top = p;  // SVG y grows downwards
  }
  return top;
}

// Periods 0, 0.1, ..., 2.0; PSA-bedrock a triangle peaking at 0.8 g at T = 1.0 s; Asa a triangle
// peaking at 3 at T = 0.5 s; PSA-surface and Asa* lower everywhere.
std::unique_ptr<SpectraTable> triangleSpectrum() {
  auto table = std::make_unique<SpectraTable>();
  table->rowCount = 21;
  for (int32_t i = 0; i <= 20; ++i) {
    const double T = i / 10.0;
    SpectrumRow& row = table->rows[static_cast<std::size_t>(i)];
    row.Tstr = static_cast<float>(T);
    row.psaBedrock = static_cast<float>(0.8 - 0.5 * std::fabs(T - 1.0));
    row.psaSurface = row.psaBedrock / 2;
    row.Asa = static_cast<float>(3.0 - 2.0 * std::fabs(T - 0.5));
    row.AsaStar = 1.0f;
  }
  return table;
}

std::string render(const SpectraTable& table, const PeriodMarks& marks = {},
                   std::string_view name = "site.spc") {
  std::string svg;
  renderSpectraSvg(table, marks, name, svg);
  return svg;
}

// xmllint's verdict on `svg`; true when xmllint is not installed.
bool wellFormed(const std::string& svg, const std::string& name) {
  if (std::system("command -v xmllint > /dev/null 2>&1") != 0) return true;
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << svg;
  const std::string command = "xmllint --noout '" + path + "'";
  return std::system(command.c_str()) == 0;
}

// The peaks land on the ticks of their period and value, in their own panels.
TEST(SpectraSvg, PeaksWhereTheyBelong) {
  const auto table = triangleSpectrum();
  const std::string svg = render(*table);
  const std::string psa = panelOf(svg, "panel-psa");
  const std::string amplification = panelOf(svg, "panel-amplification");

  const auto bedrock = polylines(psa, "psa-bedrock");
  ASSERT_EQ(bedrock.size(), 1u);
  ASSERT_EQ(bedrock[0].size(), 21u);
  const Point bedrockPeak = highest(bedrock[0]);
  EXPECT_NEAR(bedrockPeak.x, tickPosition(psa, "x-tick", 1.0), 0.01);
  EXPECT_NEAR(bedrockPeak.y, tickPosition(psa, "y-tick", 0.8), 0.01);
  // The axes span the data exactly, 0 to 2 s and 0 to 0.8 g, along the edges of the frame.
  const std::vector<Element> frame = elements(psa, "<rect class=\"frame\"");
  ASSERT_EQ(frame.size(), 1u);
  const double left = std::stod(attribute(frame[0].tag, "x"));
  const double top = std::stod(attribute(frame[0].tag, "y"));
  EXPECT_NEAR(tickPosition(psa, "x-tick", 0.0), left, 0.01);
  EXPECT_NEAR(tickPosition(psa, "x-tick", 2.0), left + std::stod(attribute(frame[0].tag, "width")),
              0.01);
  EXPECT_NEAR(tickPosition(psa, "y-tick", 0.0), top + std::stod(attribute(frame[0].tag, "height")),
              0.01);
  EXPECT_NEAR(tickPosition(psa, "y-tick", 0.8), top, 0.01);
  // The lowest points, at T = 0 and 2 (0.3 g), lie between the ticks 0.2 and 0.4.
  EXPECT_NEAR(bedrock[0].front().y,
              (tickPosition(psa, "y-tick", 0.2) + tickPosition(psa, "y-tick", 0.4)) / 2, 0.02);

  const auto asa = polylines(amplification, "asa");
  ASSERT_EQ(asa.size(), 1u);
  const Point asaPeak = highest(asa[0]);
  EXPECT_NEAR(asaPeak.x, tickPosition(amplification, "x-tick", 0.5), 0.01);
  EXPECT_NEAR(asaPeak.y, tickPosition(amplification, "y-tick", 3.0), 0.01);

  EXPECT_EQ(polylines(psa, "psa-surface").size(), 1u);
  EXPECT_EQ(polylines(amplification, "asa-star").size(), 1u);
  EXPECT_EQ(polylines(psa, "asa").size(), 0u);
  EXPECT_TRUE(wellFormed(svg, "peaks.svg"));
}

// Te and Ts as dashed lines at their periods with their values in the legend; a period beyond
// the axis is named but not drawn.
TEST(SpectraSvg, Marks) {
  const auto table = triangleSpectrum();
  PeriodMarks marks;
  marks.Te = {true, 1.0f};
  marks.Ts = {true, 0.177f};
  const std::string psa = panelOf(render(*table, marks), "panel-psa");
  const std::vector<Element> te = elements(psa, "<line class=\"mark-te\"");
  ASSERT_EQ(te.size(), 1u);
  EXPECT_NEAR(std::stod(attribute(te[0].tag, "x1")), tickPosition(psa, "x-tick", 1.0), 0.01);
  EXPECT_EQ(attribute(te[0].tag, "x1"), attribute(te[0].tag, "x2"));
  EXPECT_NE(psa.find(">Te = 1.000 s</text>"), std::string::npos);
  EXPECT_NE(psa.find(">Ts = 0.177 s</text>"), std::string::npos);

  marks.Te = {true, 7.5f};
  marks.Ts = {};
  const std::string off = panelOf(render(*table, marks), "panel-psa");
  EXPECT_EQ(off.find("mark-te"), std::string::npos);
  EXPECT_NE(off.find(">Te = 7.500 s (off axis)</text>"), std::string::npos);
  EXPECT_EQ(off.find("Ts ="), std::string::npos);
}

// NaN values are left out: the line breaks around them, a lone finite point is a dot, and the
// count of such values is noted.
TEST(SpectraSvg, NonFiniteValuesAreSkipped) {
  auto table = triangleSpectrum();
  table->rows[5].psaBedrock = NAN;
  table->rows[7].psaBedrock = NAN;
  table->rows[9].Tstr = NAN;
  table->skippedValues = 3;
  const std::string svg = render(*table);
  const auto bedrock = polylines(svg, "psa-bedrock");
  ASSERT_EQ(bedrock.size(), 2u);
  EXPECT_EQ(bedrock[0].size(), 5u);                                         // rows 0-4
  EXPECT_EQ(bedrock[1].size(), 11u);                                        // rows 10-20
  EXPECT_NE(svg.find("<circle class=\"psa-bedrock\""), std::string::npos);  // row 6
  EXPECT_EQ(polylines(svg, "psa-surface").size(), 2u);  // broken by the NaN period only
  EXPECT_NE(svg.find(">3 values are not a finite number (NaN, Infinity or asterisks) and not "
                     "plotted</text>"),
            std::string::npos);
  EXPECT_TRUE(wellFormed(svg, "nan.svg"));
}

// A heading-only file: framed, ticked, empty panels with a note each; all-NaN values: a note.
TEST(SpectraSvg, NothingToPlot) {
  const auto empty = std::make_unique<SpectraTable>();
  const std::string svg = render(*empty);
  EXPECT_EQ(svg.find("<polyline"), std::string::npos);
  EXPECT_NE(panelOf(svg, "panel-psa").find(">No spectrum rows in this file</text>"),
            std::string::npos);
  EXPECT_NE(panelOf(svg, "panel-amplification").find(">No spectrum rows in this file</text>"),
            std::string::npos);
  EXPECT_NE(svg.find("class=\"x-tick\""), std::string::npos);
  EXPECT_TRUE(wellFormed(svg, "empty.svg"));

  auto undefined = std::make_unique<SpectraTable>();
  undefined->rowCount = 2;
  undefined->rows[0] = {0.0f, NAN, NAN, NAN, NAN};
  undefined->rows[1] = {0.1f, NAN, NAN, NAN, NAN};
  const std::string none = render(*undefined);
  EXPECT_EQ(none.find("<polyline"), std::string::npos);
  EXPECT_NE(none.find(">No finite values to plot</text>"), std::string::npos);
  EXPECT_TRUE(wellFormed(none, "undefined.svg"));
}

// The title names the file, whatever bytes its name holds.
TEST(SpectraSvg, TitleNamesTheFile) {
  const auto table = triangleSpectrum();
  const std::string svg = render(*table, {}, "runs/<a&b> \"x\" \xC3\xA9\xFF.spc");
  EXPECT_NE(
      svg.find(">Terraquake spectra: runs/&lt;a&amp;b&gt; &quot;x&quot; \xC3\xA9?.spc</text>"),
      std::string::npos);
  EXPECT_TRUE(wellFormed(svg, "title.svg"));
}

// Overlaid surface spectra go under the table's curves, in the PSA panel only, thin, and the
// value axis reaches their peak.
TEST(SpectraSvg, OverlaidSurfaceSpectra) {
  const auto table = triangleSpectrum();
  const auto high = triangleSpectrum();
  for (int32_t i = 0; i < high->rowCount; ++i)
    high->rows[static_cast<std::size_t>(i)].psaSurface *= 3;
  const auto low = triangleSpectrum();
  const std::vector<const SpectraTable*> overlays = {high.get(), low.get()};
  std::string svg;
  renderSpectraSvg(*table, {}, overlays, "mean.spc", svg);
  const std::string psa = panelOf(svg, "panel-psa");

  const auto overlaid = polylines(psa, "overlay-psa-surface");
  ASSERT_EQ(overlaid.size(), 2u);
  // The first overlay's surface peak, 3 x 0.4 g = 1.2 g at T = 1 s, stands on its ticks.
  const Point peak = highest(overlaid[0]);
  EXPECT_NEAR(peak.x, tickPosition(psa, "x-tick", 1.0), 0.01);
  EXPECT_NEAR(peak.y, tickPosition(psa, "y-tick", 1.2), 0.01);
  EXPECT_LT(psa.find("overlay-psa-surface"), psa.find("<polyline class=\"psa-bedrock\""));
  const std::vector<Element> lines = elements(psa, "<polyline class=\"overlay-psa-surface\"");
  EXPECT_EQ(attribute(lines[0].tag, "stroke-width"), "1");
  EXPECT_NE(psa.find(">PSA-surface, 2 motions<"), std::string::npos);
  EXPECT_EQ(panelOf(svg, "panel-amplification").find("overlay"), std::string::npos);
  EXPECT_EQ(polylines(psa, "psa-surface").size(), 1u);
  EXPECT_TRUE(wellFormed(svg, "overlay.svg"));

  // No overlay: the same document as without the argument.
  std::string plain;
  renderSpectraSvg(*table, {}, {}, "mean.spc", plain);
  EXPECT_EQ(plain, render(*table, {}, "mean.spc"));
}

TEST(XmlText, Escapes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain.spc", "plain.spc"},
      {"a&b<c>d", "a&amp;b&lt;c&gt;d"},
      {"\"q\" 'a'", "&quot;q&quot; &apos;a&apos;"},
      {"tab\tbell\x07", "tab?bell?"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},                          // U+00E9, two bytes
      {"\xE2\x82\xAC \xF0\x9F\x8C\x8D", "\xE2\x82\xAC \xF0\x9F\x8C\x8D"},  // three and four bytes
      {"\xFF\xC0\xAF", "???"},       // never UTF-8; overlong '/'
      {"\xC3", "?"},                 // cut short
      {"\xED\xA0\x80", "???"},       // a surrogate
      {"\xEF\xBF\xBE", "???"},       // U+FFFE, not allowed in XML
      {"\xF4\x90\x80\x80", "????"},  // beyond U+10FFFF
  };
  for (const auto& [text, expected] : cases) {
    std::string out;
    appendXmlText(text, out);
    EXPECT_EQ(out, expected) << text;
  }
}

}  // namespace
}  // namespace terraquake::plot
