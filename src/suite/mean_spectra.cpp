#include "suite/mean_spectra.h"

#include <cmath>
#include <cstddef>
#include <span>

#include "reports/report_formats.h"
#include "textio/fixed_field.h"
#include "textio/free_form.h"
#include "textio/line_reader.h"
#include "textio/record_layout.h"

namespace terraquake::suite {
namespace {

using reports::kSpectraHeading;
using reports::kSpectraRow;
using reports::kSpectraRowColumns;

// The period and the four spectral columns of a row.
constexpr std::size_t kRowValues = reports::kSpectraColumns;

// Six decimals: a printed value is a whole number of millionths.
constexpr double kMillionthsPerUnit = 1000000.0;
static_assert(reports::kSpectraField.decimals == 6);
// The largest magnitude F12.6 prints (99999.999999); beyond it the field holds asterisks.
constexpr double kLargestPrinted = 99999.999999;

// The millionths of a value read from its six-decimal field. A float holds every six-decimal
// value below 16 closely enough to give its millionths back exactly; above that the program's
// own values are coarser than the sixth decimal.
int64_t toMillionths(float value) {
  return std::llround(static_cast<double>(value) * kMillionthsPerUnit);
}

// sum / count rounded half away from zero, in whole millionths.
int64_t meanMillionths(int64_t sum, int64_t count) {
  const int64_t magnitude = sum < 0 ? -sum : sum;
  const int64_t rounded = (2 * magnitude + count) / (2 * count);
  return sum < 0 ? -rounded : rounded;
}

}  // namespace

bool addSpectraFile(std::string_view text, SpectraSums& sums, std::string& error) {
  std::string_view line;
  if (!textio::nextLine(text, line) || line != kSpectraHeading) {
    error = "the spectra file does not start with the spectra heading";
    return false;
  }
  // The rows are read in full before anything is added, so a bad file leaves the sums as they were.
  const bool first = sums.fileCount == 0;
  int32_t rows = 0;
  while (textio::nextLine(text, line)) {
    const std::string row = "row " + std::to_string(rows + 1);
    if (rows == kMaxSpectraRows) {
      error = "the spectra file has more than " + std::to_string(kMaxSpectraRows) + " rows";
      return false;
    }
    std::array<float, kRowValues> values{};
    if (line.size() != kSpectraRowColumns ||
        textio::parseFixedFields(line, kSpectraRow, values) != textio::ReadStatus::Ok) {
      // The program writes NaN and Infinity for the results of a degenerate case (N = 0).
      const bool nonFinite =
          line.find("NaN") != std::string_view::npos || line.find("Inf") != std::string_view::npos;
      error =
          "the spectra file's " + row +
          (nonFinite ? " holds a value that is not a finite number" : " is not five F12.6 values");
      return false;
    }
    for (const float value : values) {
      if (!(std::fabs(static_cast<double>(value)) <= kLargestPrinted)) {
        error = "the spectra file's " + row + " holds a value beyond F12.6";
        return false;
      }
    }
    if (!first && (rows >= sums.rowCount || values[0] != sums.periods[rows])) {
      error = "the spectra file's " + row + " is not on the period grid of the other runs";
      return false;
    }
    sums.filePeriods[static_cast<std::size_t>(rows)] = values[0];
    for (int32_t c = 0; c < kSpectralColumns; ++c) {
      sums.fileMillionths[static_cast<std::size_t>(rows)][static_cast<std::size_t>(c)] =
          toMillionths(values[static_cast<std::size_t>(c + 1)]);
    }
    ++rows;
  }
  if (!first && rows != sums.rowCount) {
    error = "the spectra file has " + std::to_string(rows) + " rows, the other runs " +
            std::to_string(sums.rowCount);
    return false;
  }

  if (first) {
    sums.rowCount = rows;
    sums.periods = sums.filePeriods;
  }
  for (std::size_t j = 0; j < static_cast<std::size_t>(rows); ++j) {
    for (std::size_t c = 0; c < static_cast<std::size_t>(kSpectralColumns); ++c) {
      sums.millionths[j][c] += sums.fileMillionths[j][c];
    }
  }
  ++sums.fileCount;
  return true;
}

void formatMeanSpectra(const SpectraSums& sums, std::string& out) {
  if (sums.fileCount == 0) return;
  const std::array<textio::Value, 1> heading = {kSpectraHeading};
  textio::formatRecords(reports::kSpectraHeadingRecord, heading, out);
  for (std::size_t j = 0; j < static_cast<std::size_t>(sums.rowCount); ++j) {
    std::array<float, kSpectralColumns> mean{};
    for (std::size_t c = 0; c < mean.size(); ++c) {
      const int64_t m = meanMillionths(sums.millionths[j][c], sums.fileCount);
      mean[c] = static_cast<float>(static_cast<double>(m) / kMillionthsPerUnit);
    }
    const std::array<textio::Value, kRowValues> values = {sums.periods[j], mean[0], mean[1],
                                                          mean[2], mean[3]};
    textio::formatRecords(kSpectraRow, values, out);
  }
}

}  // namespace terraquake::suite
