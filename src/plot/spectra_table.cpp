// Reading the spectra file and the Te and Ts lines of the results file.
#include "plot/spectra_table.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "textio/free_form.h"

namespace terraquake::plot {

namespace {

using textio::InputStream;
using textio::ReadStatus;
using textio::Target;

// The program writes each row as 5F12.6: five fields of 12 columns from column 1.
constexpr std::size_t kRowFields = 5;
constexpr std::size_t kFieldColumns = 12;

using textio::LineStatus;
using Line = textio::TextLine;

std::string_view withoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool isBlank(std::string_view text) {
  return withoutTrailingBlanks(text).empty();
}

// One real from `text` by the free-form rules; NaN when the text holds no finite number.
float realOrNaN(std::string_view text) {
  float value = std::numeric_limits<float>::quiet_NaN();
  InputStream field(text);
  const Target targets[] = {value};
  if (textio::readFreeFormValues(field, targets) != ReadStatus::Ok) {
    return std::numeric_limits<float>::quiet_NaN();
  }
  return value;
}

// One row: read free-form as five values, which also takes rows re-saved with other spacing. When
// some value is not a number ("NaN", "Infinity", asterisks), the five 12-column fields of the
// program's layout are read one by one, so that only the values that are not numbers are lost.
void readRow(std::string_view text, SpectrumRow& row) {
  std::array<float, kRowFields> values{};
  values.fill(std::numeric_limits<float>::quiet_NaN());
  InputStream whole(text);
  const Target targets[] = {values[0], values[1], values[2], values[3], values[4]};
  if (textio::readFreeFormValues(whole, targets) != ReadStatus::Ok) {
    for (std::size_t k = 0; k < kRowFields; ++k) {
      const std::size_t start = k * kFieldColumns;
      values[k] = start < text.size() ? realOrNaN(text.substr(start, kFieldColumns))
                                      : std::numeric_limits<float>::quiet_NaN();
    }
  }
  row = {values[0], values[1], values[2], values[3], values[4]};
}

int32_t nanCount(const SpectrumRow& row) {
  int32_t count = 0;
  for (float v : {row.Tstr, row.psaBedrock, row.psaSurface, row.Asa, row.AsaStar}) {
    if (std::isnan(v)) ++count;
  }
  return count;
}

std::string lineMessage(std::string_view fileName, int32_t lineNumber, std::string_view what) {
  std::string message = "line " + std::to_string(lineNumber) + " of ";
  message += fileName;
  message += what;
  return message;
}

}  // namespace

bool readSpectraTable(InputStream& input, std::string_view fileName, SpectraTable& table,
                      std::string& error) {
  table.rowCount = 0;
  table.skippedValues = 0;
  Line line;
  int32_t lineNumber = 0;
  while (true) {
    const LineStatus status = takeLine(input, line);
    if (status == LineStatus::ReadFailed) {
      error = "cannot read ";
      error += fileName;
      return false;
    }
    if (status == LineStatus::EndOfInput) break;
    ++lineNumber;
    if (line.tooLong) {
      error = lineMessage(fileName, lineNumber, " is longer than 4096 characters");
      return false;
    }
    // Line 1 is the heading, whatever it holds; the program's heading further down starts the
    // table again (a results report before it in the same file).
    if (lineNumber == 1) continue;
    if (withoutTrailingBlanks(line.text()) == kSpectraHeading) {
      table.rowCount = 0;
      table.skippedValues = 0;
      continue;
    }
    if (isBlank(line.text())) continue;
    if (table.rowCount == kMaxRows) {
      error = std::string(fileName) + " holds more than 9999 rows";
      return false;
    }
    SpectrumRow& row = table.rows[static_cast<std::size_t>(table.rowCount)];
    readRow(line.text(), row);
    table.skippedValues += nanCount(row);
    ++table.rowCount;
  }
  if (lineNumber == 0) {
    error = std::string(fileName) + " is empty: a spectra file starts with its heading line";
    return false;
  }
  return true;
}

bool readPeriodMarks(InputStream& input, std::string_view fileName, PeriodMarks& marks,
                     std::string& error, std::string& warnings) {
  struct Labelled {
    std::string_view label;
    std::string_view name;
    PeriodMark* mark;
    bool found;
  };
  std::array<Labelled, 2> wanted = {
      {{kTeLabel, "Te", &marks.Te, false}, {kTsLabel, "Ts", &marks.Ts, false}}};
  marks = PeriodMarks{};
  Line line;
  while (true) {
    const LineStatus status = takeLine(input, line);
    if (status == LineStatus::ReadFailed) {
      error = "cannot read ";
      error += fileName;
      return false;
    }
    if (status == LineStatus::EndOfInput) break;
    const std::string_view text = line.text();
    for (Labelled& item : wanted) {
      if (item.found || !text.starts_with(item.label)) continue;
      item.found = true;
      const float value = realOrNaN(text.substr(item.label.size(), kResultsValueColumns));
      if (std::isnan(value)) {
        warnings += std::string(fileName) + ": " + std::string(item.name) +
                    " is not a number there; it is not marked\n";
      } else {
        *item.mark = {true, value};
      }
    }
  }
  for (const Labelled& item : wanted) {
    if (!item.found) {
      error = std::string(fileName) + " has no line \"" + std::string(item.label) +
              "\": is it a results file?";
      return false;
    }
  }
  return true;
}

}  // namespace terraquake::plot
