#include "suite/run_summary.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "reports/report_formats.h"
#include "textio/free_form.h"
#include "textio/input_stream.h"
#include "textio/line_reader.h"
#include "textio/record_layout.h"

namespace terraquake::suite {
namespace {

using reports::ResultsValue;
using reports::ValueKind;
using reports::ValueLine;

// The columns of the summary.
constexpr std::string_view kHeading =
    "motion,points,DT,DT from,Te,N,Ts,Aa,Av,\"Asa,p*\",\"Asa,r*\",\"Aa x amax,b\",\"Ts,el\","
    "\"Vs,o\",Tb,\"amax,b\",status\r\n";

// The case file's fields of the number of points (I8) and the DT (F8.5).
constexpr int32_t kPointsWidth = 8;
constexpr int32_t kDTWidth = 8;
constexpr int32_t kDTDecimals = 5;

// The spellings of Infinity and NaN in the results file's F8.3 and I8 fields.
bool nonFiniteText(std::string_view printed) {
  for (const std::string_view word : {"Infinity", "-Infinity", "Inf", "-Inf", "NaN"}) {
    if (printed == word) return true;
  }
  return false;
}

bool isNonFinite(const Figure& figure) {
  return !figure.known && nonFiniteText(figure.printed);
}

bool equals(const Figure& figure, float value) {
  return figure.known && figure.real == value;
}

std::string_view withoutBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The value field of the first line starting with `label` that is long enough to hold it; false
// when there is none.
bool findValueField(std::string_view text, std::string_view label, std::string_view& field) {
  using reports::kLabelColumns;
  using reports::kValueColumns;
  std::string_view line;
  while (textio::nextLine(text, line)) {
    if (line.substr(0, label.size()) == label && line.size() >= kLabelColumns + kValueColumns) {
      field = line.substr(kLabelColumns, kValueColumns);
      return true;
    }
  }
  return false;
}

bool readFigure(std::string_view text, ResultsValue which, Figure& figure, std::string& error) {
  const ValueLine& valueLine = reports::valueLine(which);
  std::string_view field;
  if (!findValueField(text, valueLine.label, field)) {
    error = "the results file has no line '" + std::string(withoutBlanks(valueLine.label)) +
            " <value>'";
    return false;
  }
  const ValueKind kind = valueLine.kind;
  figure = Figure{};
  figure.printed = withoutBlanks(field);
  // The field is read as one free-form value, exactly as the program reads its own numbers.
  textio::InputStream input(field);
  const std::array<textio::Target, 1> real = {textio::Target(figure.real)};
  const std::array<textio::Target, 1> count = {textio::Target(figure.count)};
  const textio::ReadStatus status =
      textio::readFreeFormValues(input, kind == ValueKind::Real ? real : count);
  figure.known = status == textio::ReadStatus::Ok;
  return true;
}

void appendCell(std::string_view cell, std::string& out) {
  if (cell.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += cell;
    return;
  }
  out += '"';
  for (const char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// A figure as the results file prints it: F8.3 (or I8 for N) without its blanks.
void appendFigure(const Figure& figure, ResultsValue which, std::string& out) {
  out += ',';
  if (!figure.known) {
    appendCell(figure.printed, out);
    return;
  }
  std::string field;
  if (reports::valueLine(which).kind == ValueKind::Real) {
    textio::formatReal(figure.real, reports::kRealValueField.width,
                       reports::kRealValueField.decimals, field);
  } else {
    textio::formatInteger(figure.count, reports::kCountValueField.width, field);
  }
  out += withoutBlanks(field);
}

// Aa x amax,b: the printed thousandths multiplied exactly, rounded back to thousandths half away
// from zero (0.250 x 1.731 = 0.432750 -> 0.433).
void appendSurfacePeak(const Figure& Aa, const Figure& amaxB, std::string& out) {
  out += ',';
  if (!Aa.known || !amaxB.known) return;
  const int64_t product = std::llround(static_cast<double>(Aa.real) * 1000.0) *
                          std::llround(static_cast<double>(amaxB.real) * 1000.0);
  const int64_t magnitude = std::llabs(product);
  const int64_t thousandths = (magnitude + 500) / 1000;
  const int64_t whole = thousandths / 1000;
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%s%lld.%03lld", product < 0 ? "-" : "",
                static_cast<long long>(whole), static_cast<long long>(thousandths % 1000));
  out += text.data();
}

std::string_view DTSourceName(DTSource source) {
  switch (source) {
    case DTSource::Record:
      return "record";
    case DTSource::ConverterHeader:
      return "converter header";
    case DTSource::CaseFile:
      return "case file";
    case DTSource::Unknown:
      break;
  }
  return "";
}

// A real as the fewest significant digits that give it back (0.65, not 0.649999976).
std::string shortestText(float value) {
  std::array<char, 32> text{};
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text.data(), text.size(), "%.*g", digits, static_cast<double>(value));
    if (std::strtof(text.data(), nullptr) == value) break;
  }
  return text.data();
}

}  // namespace

bool readRunFigures(std::string_view resultsText, RunFigures& figures, std::string& error) {
  return readFigure(resultsText, ResultsValue::Vso, figures.Vso, error) &&
         readFigure(resultsText, ResultsValue::TsEl, figures.TsEl, error) &&
         readFigure(resultsText, ResultsValue::Ts, figures.Ts, error) &&
         readFigure(resultsText, ResultsValue::Tb, figures.Tb, error) &&
         readFigure(resultsText, ResultsValue::amaxB, figures.amaxB, error) &&
         readFigure(resultsText, ResultsValue::Te, figures.Te, error) &&
         readFigure(resultsText, ResultsValue::N, figures.N, error) &&
         readFigure(resultsText, ResultsValue::Aa, figures.Aa, error) &&
         readFigure(resultsText, ResultsValue::Av, figures.Av, error) &&
         readFigure(resultsText, ResultsValue::AsaPStar, figures.AsaPStar, error) &&
         readFigure(resultsText, ResultsValue::AsaRStar, figures.AsaRStar, error);
}

bool figuresFinite(const RunFigures& f) {
  for (const Figure* figure : {&f.Vso, &f.TsEl, &f.Ts, &f.Tb, &f.amaxB, &f.Te, &f.N, &f.Aa, &f.Av,
                               &f.AsaPStar, &f.AsaRStar}) {
    if (isNonFinite(*figure)) return false;
  }
  return true;
}

std::string nonFiniteCause(const RunFigures& f, float cycleRatio) {
  // What the amplification formulas give: Infinity when any factor prints so, else NaN.
  std::string_view given;
  for (const Figure* factor : {&f.Aa, &f.Av, &f.AsaPStar, &f.AsaRStar}) {
    if (!isNonFinite(*factor)) continue;
    if (factor->printed.find("Inf") != std::string::npos) {
      given = "Infinity";
      break;
    }
    given = "NaN";
  }
  std::string result = "the amplification formulas give " + std::string(given);
  if (given.empty()) {
    result = "the surface spectrum holds values that are not finite numbers";
    // Or a property of the column or the excitation is none.
    const std::pair<const Figure*, std::string_view> others[] = {
        {&f.Vso, "Vs,o"},     {&f.TsEl, "Ts,el"}, {&f.Ts, "Ts"}, {&f.Tb, "Tb"},
        {&f.amaxB, "amax,b"}, {&f.Te, "Te"},      {&f.N, "N"}};
    for (const auto& [figure, name] : others) {
      if (isNonFinite(*figure)) {
        result = std::string(name) + " is " + figure->printed;
        break;
      }
    }
  }
  // The inputs outside the formulas' domain, in the order the formulas meet them.
  if (f.N.known && f.N.count == 0) {
    return "N = 0: no significant cycles at ratio " + shortestText(cycleRatio) + "; " + result;
  }
  if (equals(f.Te, 0.0f)) return "Te = 0: no excitation period; " + result;
  if (equals(f.amaxB, 0.0f)) return "amax,b = 0: no peak acceleration; " + result;
  if (equals(f.Ts, 0.0f)) return "Ts = 0: no soil period; " + result;
  return result;
}

void formatSummaryHeading(std::string& out) {
  out += kHeading;
}

std::string formatDT(float DT) {
  std::string field;
  textio::formatReal(DT, kDTWidth, kDTDecimals, field);
  const std::string_view digits = withoutBlanks(field);
  float held = 0.0f;
  textio::InputStream input(digits);
  const std::array<textio::Target, 1> target = {textio::Target(held)};
  if (textio::readFreeFormValues(input, target) == textio::ReadStatus::Ok && held == DT) {
    return std::string(digits);
  }
  return shortestText(DT);
}

void formatSummaryRow(const SummaryRow& row, std::string& out) {
  appendCell(row.motion, out);
  out += ',';
  if (row.prepared) {
    std::string field;
    textio::formatInteger(row.pointCount, kPointsWidth, field);
    out += withoutBlanks(field);
    out += ',';
    out += formatDT(row.DT);
  } else {
    out += ',';
  }
  out += ',';
  out += DTSourceName(row.DTFrom);
  if (row.figuresRead) {
    const RunFigures& f = row.figures;
    appendFigure(f.Te, ResultsValue::Te, out);
    appendFigure(f.N, ResultsValue::N, out);
    appendFigure(f.Ts, ResultsValue::Ts, out);
    appendFigure(f.Aa, ResultsValue::Aa, out);
    appendFigure(f.Av, ResultsValue::Av, out);
    appendFigure(f.AsaPStar, ResultsValue::AsaPStar, out);
    appendFigure(f.AsaRStar, ResultsValue::AsaRStar, out);
    appendSurfacePeak(f.Aa, f.amaxB, out);
    appendFigure(f.TsEl, ResultsValue::TsEl, out);
    appendFigure(f.Vso, ResultsValue::Vso, out);
    appendFigure(f.Tb, ResultsValue::Tb, out);
    appendFigure(f.amaxB, ResultsValue::amaxB, out);
  } else {
    out += ",,,,,,,,,,,,";
  }
  out += ',';
  appendCell(row.status, out);
  out += "\r\n";
}

}  // namespace terraquake::suite
