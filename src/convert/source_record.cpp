// Reading a PEER .AT2 record or a one- or two-column text record into samples in g.
#include "convert/source_record.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "textio/fixed_text.h"
#include "textio/free_form.h"
#include "textio/input_stream.h"
#include "textio/line_reader.h"

namespace terraquake::convert {

namespace {

using textio::InputStream;
using textio::ReadStatus;
using textio::Target;

// Standard gravity in the units the values may come in.
constexpr float kGInMetresPerSecondSquared = 9.80665f;       // m/s2
constexpr float kGInCentimetresPerSecondSquared = 980.665f;  // cm/s2

// The most values one line may hold.
constexpr std::size_t kMaxValuesPerLine = 64;

// The lines of a PEER record before its values.
constexpr int32_t kPeerHeaderLines = 4;

// Time steps of a time column may differ from the first by this fraction of it (the times are
// often written with few digits).
constexpr int32_t kStepToleranceDivisor = 100;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kNoTime = std::numeric_limits<double>::quiet_NaN();

using textio::lineLocation;
using textio::LineReader;

// One of the first lines, held while the format is decided: its text and, for a line longer than
// the line reader takes, the reader's error, given when the line's turn comes as a column line (a
// PEER record's header lines are only searched).
struct HeldLine {
  std::string text;  // the first 4096 characters of a longer line
  std::string tooLong;
};

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Position of `word` (upper case) in `text`, in either case; npos when absent.
std::size_t findWord(std::string_view text, std::string_view word, std::size_t from = 0) {
  for (std::size_t i = from; i + word.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < word.size() && upper(text[i + k]) == word[k]) ++k;
    if (k == word.size()) return i;
  }
  return std::string_view::npos;
}

// A line shown in a message: at most 60 characters of it.
std::string quoted(std::string_view text) {
  constexpr std::size_t kShown = 60;
  std::string shown = "\"" + std::string(text.substr(0, kShown));
  shown += text.size() > kShown ? "...\"" : "\"";
  return shown;
}

std::string secondsText(double seconds) {
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%.6g", seconds);
  return text.data();
}

// The time of a two-column line, in double precision. The reader's single-precision value steps
// unevenly at late times (floats lie 6.1e-5 s apart at 1000 s, 1.2 % of a 0.005 s step), so the
// first value, which the reader has already taken as a number, is converted again from its digits
// (D and Q exponents read as E, as the reader does).
double timeOf(std::string_view text) {
  textio::FixedText<textio::TextLine::kMaxChars> first;
  InputStream input(text);
  const Target targets[] = {first};
  if (textio::readFreeFormValues(input, targets) != ReadStatus::Ok) return kNoTime;
  std::string digits(first.trimmed());
  for (char& c : digits) {
    if (c == 'D' || c == 'd' || c == 'Q' || c == 'q') c = 'e';
  }
  char* end = nullptr;
  const double time = std::strtod(digits.c_str(), &end);
  return end == digits.c_str() + digits.size() ? time : kNoTime;
}

// The values of one line, read free-form.
struct LineValues {
  std::array<float, kMaxValuesPerLine + 1> values{};  // one more, to see a line with too many
  std::size_t count = 0;
};

template <std::size_t... I>
std::array<Target, sizeof...(I)> targetsFor(std::array<float, sizeof...(I)>& values,
                                            std::index_sequence<I...>) {
  return {Target(values[I])...};
}

// Reads every value of `text`. The reader never stores NaN, so the targets left NaN are those
// after the last value; one left NaN before a later value is a null (two commas).
bool readLineValues(std::string_view text, LineValues& line, std::string& problem) {
  line.values.fill(kNaN);
  line.count = 0;
  InputStream input(text);
  auto targets = targetsFor(line.values, std::make_index_sequence<kMaxValuesPerLine + 1>());
  const ReadStatus status = textio::readFreeFormValues(input, targets);
  if (status == ReadStatus::SyntaxError || status == ReadStatus::ReadError) {
    problem = "holds something that is not a number: " + quoted(text);
    return false;
  }
  if (!std::isnan(line.values[kMaxValuesPerLine])) {
    problem = "holds more than 64 values";
    return false;
  }
  for (std::size_t k = 0; k < kMaxValuesPerLine; ++k) {
    if (!std::isnan(line.values[k])) line.count = k + 1;
  }
  for (std::size_t k = 0; k < line.count; ++k) {
    if (std::isnan(line.values[k])) {
      problem = "has an empty value (two commas): " + quoted(text);
      return false;
    }
  }
  return true;
}

// One acceleration value in g.
float inG(float value, Units units) {
  switch (units) {
    case Units::G:
      return value;
    case Units::MetresPerSecondSquared:
      return static_cast<float>(static_cast<double>(value) / kGInMetresPerSecondSquared);
    case Units::CentimetresPerSecondSquared:
      return static_cast<float>(static_cast<double>(value) / kGInCentimetresPerSecondSquared);
  }
  return value;
}

// NPTS and DT of a PEER fourth line, either "NPTS=  5372, DT=   .0100 SEC," (keywords, in any
// order) or the older "4096    0.0100    NPTS, DT" (the two values first).
bool readPeerCounts(std::string_view text, int32_t& npts, float& dt, std::string& problem) {
  const auto valueAfterEquals = [&](std::string_view keyword, std::size_t at, Target target) {
    std::size_t i = at + keyword.size();
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size() || text[i] != '=') return false;
    InputStream rest(text.substr(i + 1));
    const Target targets[] = {target};
    return textio::readFreeFormValues(rest, targets) == ReadStatus::Ok;
  };
  const std::size_t nptsAt = findWord(text, "NPTS");
  std::size_t afterNpts = nptsAt + 4;
  while (afterNpts < text.size() && (text[afterNpts] == ' ' || text[afterNpts] == '\t')) {
    ++afterNpts;
  }
  if (afterNpts < text.size() && text[afterNpts] == '=') {
    if (!valueAfterEquals("NPTS", nptsAt, npts)) {
      problem = "has no whole number after NPTS=";
      return false;
    }
    // DT followed by '=' (not the DT inside another word without one).
    std::size_t dtAt = findWord(text, "DT");
    while (dtAt != std::string_view::npos && !valueAfterEquals("DT", dtAt, dt)) {
      dtAt = findWord(text, "DT", dtAt + 2);
    }
    if (dtAt == std::string_view::npos) {
      problem = "has no time step after DT=";
      return false;
    }
    return true;
  }
  InputStream line(text);
  const Target targets[] = {npts, dt};
  if (textio::readFreeFormValues(line, targets) != ReadStatus::Ok) {
    problem = "does not start with NPTS and DT";
    return false;
  }
  return true;
}

// Reads the PEER record whose four header lines are `header`; `lines` stands after them.
bool readPeer(LineReader& lines, std::string_view fileName, const ConvertOptions& options,
              const std::array<HeldLine, kPeerHeaderLines>& header, SourceRecord& record,
              std::string& error, std::string& warnings) {
  record.format = SourceFormat::Peer;
  record.title = trimmed(header[1].text);
  for (std::string_view kind : {"VELOCITY", "DISPLACEMENT"}) {
    if (findWord(header[2].text, kind) != std::string_view::npos) {
      error = std::string(fileName) +
              " is not an acceleration record (line 3: " + quoted(trimmed(header[2].text)) + ")";
      return false;
    }
  }
  int32_t npts = -1;
  float fileDT = kNaN;
  std::string problem;
  if (!readPeerCounts(header[3].text, npts, fileDT, problem)) {
    error = lineLocation(fileName, 4) + " " + problem + ": " + quoted(header[3].text);
    return false;
  }
  if (npts < 1 || npts > kMaxSamples) {
    error = lineLocation(fileName, 4) + ": NPTS is " + std::to_string(npts) + ", not 1 to " +
            std::to_string(kMaxSamples);
    return false;
  }
  if (options.dtGiven) {
    record.DT = options.DT;
    if (options.DT != fileDT) {
      warnings += "--dt " + secondsText(options.DT) + " s replaces the DT " + secondsText(fileDT) +
                  " s of " + std::string(fileName) + "\n";
    }
  } else if (!(fileDT > 0) || !std::isfinite(fileDT)) {
    error = lineLocation(fileName, 4) + ": DT is " + secondsText(fileDT) +
            " s; give the time step with --dt";
    return false;
  } else {
    record.DT = fileDT;
  }

  std::string_view line;
  LineValues values;
  int32_t extra = 0;
  record.pointCount = 0;
  while (lines.next(line, error)) {
    if (!readLineValues(line, values, problem)) {
      error = lineLocation(fileName, lines.lineNumber()) + " " + problem;
      return false;
    }
    for (std::size_t k = 0; k < values.count; ++k) {
      if (record.pointCount == npts) {
        ++extra;
        continue;
      }
      record.samples[static_cast<std::size_t>(record.pointCount++)] =
          inG(values.values[k], options.units);
    }
  }
  if (!error.empty()) return false;
  if (record.pointCount < npts) {
    error = std::string(fileName) + " holds " + std::to_string(record.pointCount) +
            " of its NPTS=" + std::to_string(npts) + " values";
    return false;
  }
  if (extra > 0) {
    warnings += std::string(fileName) + " holds " + std::to_string(extra) +
                " values after its NPTS=" + std::to_string(npts) + "; they are left out\n";
  }
  return true;
}

// Reads a column record: `pending` lines already taken off `lines` come first.
bool readColumns(LineReader& lines, std::string_view fileName, const ConvertOptions& options,
                 const std::array<HeldLine, kPeerHeaderLines>& pending, int32_t pendingCount,
                 SourceRecord& record, std::string& error, std::string& warnings) {
  record.pointCount = 0;
  std::size_t columns = 0;  // fixed by the first line with values
  double firstTime = 0;
  double previousTime = 0;
  double firstStep = 0;
  int32_t lineNumber = 0;
  std::string_view line;
  LineValues values;
  std::string problem;
  while (true) {
    if (lineNumber < pendingCount) {
      const HeldLine& held = pending[static_cast<std::size_t>(lineNumber)];
      ++lineNumber;
      if (!held.tooLong.empty()) {
        error = held.tooLong;
        return false;
      }
      line = held.text;
    } else {
      if (!lines.next(line, error)) {
        if (error.empty()) break;
        return false;
      }
      lineNumber = lines.lineNumber();
    }
    const std::string_view text = trimmed(line);
    if (text.empty() || text.front() == '#') continue;
    if (!readLineValues(text, values, problem)) {
      error = lineLocation(fileName, lineNumber) + " " + problem;
      return false;
    }
    if (values.count == 0) continue;  // a line of nulls or a '/' alone
    if (columns == 0) {
      if (values.count > 2) {
        error = lineLocation(fileName, lineNumber) + " holds " + std::to_string(values.count) +
                " values: a column file has one (acceleration) or two (time, acceleration)";
        return false;
      }
      columns = values.count;
    }
    if (values.count != columns) {
      error = lineLocation(fileName, lineNumber) + " holds " + std::to_string(values.count) +
              (values.count == 1 ? " value" : " values") + " where the lines before hold " +
              std::to_string(columns);
      return false;
    }
    if (record.pointCount == kMaxSamples) {
      error =
          std::string(fileName) + " holds more than " + std::to_string(kMaxSamples) + " samples";
      return false;
    }
    if (columns == 2) {
      const double time = timeOf(text);
      if (!std::isfinite(time)) {
        error = lineLocation(fileName, lineNumber) +
                " holds a time that is not a number: " + quoted(text);
        return false;
      }
      if (record.pointCount == 0) {
        firstTime = time;
      } else if (record.pointCount == 1) {
        firstStep = time - previousTime;
        if (!(firstStep > 0)) {
          error = lineLocation(fileName, lineNumber) + ": the time column does not increase";
          return false;
        }
      } else if (std::fabs((time - previousTime) - firstStep) > firstStep / kStepToleranceDivisor) {
        error = lineLocation(fileName, lineNumber) +
                ": the time column is not evenly spaced (step " + secondsText(time - previousTime) +
                " s after steps of " + secondsText(firstStep) + " s)";
        return false;
      }
      previousTime = time;
    }
    record.samples[static_cast<std::size_t>(record.pointCount++)] =
        inG(values.values[columns - 1], options.units);
  }
  if (record.pointCount == 0) {
    error = std::string(fileName) + " holds no values";
    return false;
  }
  record.format = columns == 2 ? SourceFormat::TwoColumns : SourceFormat::OneColumn;
  if (options.dtGiven) {
    record.DT = options.DT;
    if (columns == 2 && record.pointCount > 1) {
      const double columnDT = (previousTime - firstTime) / (record.pointCount - 1);
      if (std::fabs(columnDT - options.DT) > columnDT / kStepToleranceDivisor) {
        warnings += "--dt " + secondsText(options.DT) + " s replaces the step " +
                    secondsText(columnDT) + " s of the time column of " + std::string(fileName) +
                    "\n";
      }
    }
    return true;
  }
  if (columns == 1) {
    error =
        std::string(fileName) + " has one column (acceleration only): give the time step with --dt";
    return false;
  }
  if (record.pointCount == 1) {
    error = std::string(fileName) + " has a single time: give the time step with --dt";
    return false;
  }
  // The mean step over the whole record.
  record.DT = static_cast<float>((previousTime - firstTime) / (record.pointCount - 1));
  return true;
}

}  // namespace

bool readSourceRecord(InputStream& input, std::string_view fileName, const ConvertOptions& options,
                      SourceRecord& record, std::string& error, std::string& warnings) {
  record.title.clear();
  record.pointCount = 0;
  record.DT = 0.0f;
  LineReader lines(input, fileName);
  // The first four lines decide the format: a PEER record has NPTS on its fourth.
  std::array<HeldLine, kPeerHeaderLines> header;
  int32_t taken = 0;
  while (taken < kPeerHeaderLines) {
    HeldLine& held = header[static_cast<std::size_t>(taken)];
    std::string_view line;
    if (!lines.next(line, held.tooLong)) {
      if (held.tooLong.empty()) break;
      // A line that could not be read is not counted; one too long is, and is held.
      if (lines.lineNumber() == taken) {
        error = held.tooLong;
        return false;
      }
    }
    held.text = line;
    ++taken;
  }
  if (taken == 0) {
    error = std::string(fileName) + " is empty";
    return false;
  }
  if (taken == kPeerHeaderLines && header[3].tooLong.empty() &&
      findWord(header[3].text, "NPTS") != std::string_view::npos) {
    return readPeer(lines, fileName, options, header, record, error, warnings);
  }
  return readColumns(lines, fileName, options, header, taken, record, error, warnings);
}

}  // namespace terraquake::convert
