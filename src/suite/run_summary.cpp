#include "suite/run_summary.h"

#include <array>
#include <cstddef>

#include "suite/text_lines.h"
#include "textio/free_form.h"
#include "textio/input_stream.h"
#include "textio/record_layout.h"

namespace terraquake::suite {
namespace {

// Every value line of the results file: a 50-character label ending in "=", then the value.
constexpr std::size_t kLabelColumns = 50;
constexpr std::size_t kValueColumns = 8;

constexpr std::string_view kTeLabel = "  - Predominant excitation period Te (sec)       =";
constexpr std::string_view kNLabel = "  - Number of significant cycles N               =";
constexpr std::string_view kTsLabel = "  - Non-linear soil period Ts (sec)              =";
constexpr std::string_view kAaLabel = "  - Amplification of peak ground acceleration Aa =";
constexpr std::string_view kAvLabel = "  - Amplification of peak ground velocity Av     =";
constexpr std::string_view kAsaPStarLabel = "  - Peak value of normalised spectra Asa,p*      =";
constexpr std::string_view kAsaRStarLabel = "  - Residual value of normalised spectra Asa,r*  =";

// The figures of the summary, in its column order after DT.
constexpr std::string_view kHeading =
    "motion,points,DT,Te,N,Ts,Aa,Av,\"Asa,p*\",\"Asa,r*\",status\r\n";

std::string_view withoutBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The value field of the first line starting with `label`; false when there is none.
bool findValueField(std::string_view text, std::string_view label, std::string_view& field) {
  std::string_view line;
  while (nextLine(text, line)) {
    if (line.substr(0, label.size()) == label && line.size() >= kLabelColumns + kValueColumns) {
      field = line.substr(kLabelColumns, kValueColumns);
      return true;
    }
  }
  return false;
}

enum class FigureKind { Real, Count };

bool readFigure(std::string_view text, std::string_view label, FigureKind kind, Figure& figure,
                std::string& error) {
  std::string_view field;
  if (!findValueField(text, label, field)) {
    error = "the results file has no line '" + std::string(withoutBlanks(label)) + " <value>'";
    return false;
  }
  figure = Figure{};
  figure.printed = withoutBlanks(field);
  // The field is read as one free-form value, exactly as the program reads its own numbers.
  textio::InputStream input(field);
  const std::array<textio::Target, 1> real = {textio::Target(figure.real)};
  const std::array<textio::Target, 1> count = {textio::Target(figure.count)};
  const textio::ReadStatus status =
      textio::readFreeFormValues(input, kind == FigureKind::Real ? real : count);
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
void appendFigure(const Figure& figure, FigureKind kind, std::string& out) {
  out += ',';
  if (!figure.known) {
    appendCell(figure.printed, out);
    return;
  }
  std::string field;
  if (kind == FigureKind::Real) {
    textio::formatReal(figure.real, 8, 3, field);
  } else {
    textio::formatInteger(figure.count, 8, field);
  }
  out += withoutBlanks(field);
}

}  // namespace

bool readRunFigures(std::string_view resultsText, RunFigures& figures, std::string& error) {
  return readFigure(resultsText, kTeLabel, FigureKind::Real, figures.Te, error) &&
         readFigure(resultsText, kNLabel, FigureKind::Count, figures.N, error) &&
         readFigure(resultsText, kTsLabel, FigureKind::Real, figures.Ts, error) &&
         readFigure(resultsText, kAaLabel, FigureKind::Real, figures.Aa, error) &&
         readFigure(resultsText, kAvLabel, FigureKind::Real, figures.Av, error) &&
         readFigure(resultsText, kAsaPStarLabel, FigureKind::Real, figures.AsaPStar, error) &&
         readFigure(resultsText, kAsaRStarLabel, FigureKind::Real, figures.AsaRStar, error);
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
    appendFigure(f.Te, FigureKind::Real, out);
    appendFigure(f.N, FigureKind::Count, out);
    appendFigure(f.Ts, FigureKind::Real, out);
    appendFigure(f.Aa, FigureKind::Real, out);
    appendFigure(f.Av, FigureKind::Real, out);
    appendFigure(f.AsaPStar, FigureKind::Real, out);
    appendFigure(f.AsaRStar, FigureKind::Real, out);
  } else {
    out += ",,,,,,,";
  }
  out += ',';
  appendCell(row.status, out);
  out += "\r\n";
}

}  // namespace terraquake::suite
