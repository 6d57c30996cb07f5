#include "suite/run_summary.h"

#include <array>
#include <cstddef>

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

// The figures of the summary, in its column order after DT.
constexpr std::string_view kHeading =
    "motion,points,DT,Te,N,Ts,Aa,Av,\"Asa,p*\",\"Asa,r*\",status\r\n";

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

}  // namespace

bool readRunFigures(std::string_view resultsText, RunFigures& figures, std::string& error) {
  return readFigure(resultsText, ResultsValue::Te, figures.Te, error) &&
         readFigure(resultsText, ResultsValue::N, figures.N, error) &&
         readFigure(resultsText, ResultsValue::Ts, figures.Ts, error) &&
         readFigure(resultsText, ResultsValue::Aa, figures.Aa, error) &&
         readFigure(resultsText, ResultsValue::Av, figures.Av, error) &&
         readFigure(resultsText, ResultsValue::AsaPStar, figures.AsaPStar, error) &&
         readFigure(resultsText, ResultsValue::AsaRStar, figures.AsaRStar, error);
}

void formatSummaryHeading(std::string& out) {
  out += kHeading;
}

void formatSummaryRow(const SummaryRow& row, std::string& out) {
  appendCell(row.motion, out);
  out += ',';
  std::string field;
  if (row.prepared) {
    textio::formatInteger(row.pointCount, 8, field);
    out += withoutBlanks(field);
    out += ',';
    field.clear();
    textio::formatReal(row.DT, 8, 5, field);
    out += withoutBlanks(field);
  } else {
    out += ',';
  }
  if (row.figuresRead) {
    const RunFigures& f = row.figures;
    appendFigure(f.Te, ResultsValue::Te, out);
    appendFigure(f.N, ResultsValue::N, out);
    appendFigure(f.Ts, ResultsValue::Ts, out);
    appendFigure(f.Aa, ResultsValue::Aa, out);
    appendFigure(f.Av, ResultsValue::Av, out);
    appendFigure(f.AsaPStar, ResultsValue::AsaPStar, out);
    appendFigure(f.AsaRStar, ResultsValue::AsaRStar, out);
  } else {
    out += ",,,,,,,";
  }
  out += ',';
  appendCell(row.status, out);
  out += "\r\n";
}

}  // namespace terraquake::suite
