#include "suite/conversion_report.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

#include "textio/free_form.h"
#include "textio/input_stream.h"
#include "textio/line_reader.h"

namespace terraquake::suite {
namespace {

constexpr std::string_view kPointsName = "Number of points";
constexpr std::string_view kDTName = "DT (sec)";
constexpr std::string_view kArrow = "->";

// Reads the value after the arrow on the first line naming `name` into `target`, under the
// free-form rules every answer is read with.
bool readAnswer(std::string_view report, std::string_view name, textio::Target target) {
  std::string_view line;
  while (textio::nextLine(report, line)) {
    const std::size_t at = line.find(name);
    if (at == std::string_view::npos) continue;
    const std::size_t arrow = line.find(kArrow, at + name.size());
    if (arrow == std::string_view::npos) continue;
    textio::InputStream input(line.substr(arrow + kArrow.size()));
    const std::array<textio::Target, 1> targets = {target};
    return textio::readFreeFormValues(input, targets) == textio::ReadStatus::Ok;
  }
  return false;
}

// The converter's header line around its count and DT.
constexpr std::string_view kHeaderStart = "Converted from ";
constexpr std::string_view kBeforeCount = "): ";
constexpr std::string_view kBeforeDT = " points, DT ";
constexpr std::string_view kHeaderEnd = " s, acceleration in g";

}  // namespace

bool readConverterHeader(std::string_view line, ConverterHeader& header) {
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  if (!line.starts_with(kHeaderStart) || !line.ends_with(kHeaderEnd)) return false;
  line.remove_suffix(kHeaderEnd.size());
  // The source's name and title come before the last "): " and may hold anything.
  const std::size_t countAt = line.rfind(kBeforeCount);
  if (countAt == std::string_view::npos || countAt < kHeaderStart.size()) return false;
  line.remove_prefix(countAt + kBeforeCount.size());
  const std::size_t dtAt = line.find(kBeforeDT);
  if (dtAt == std::string_view::npos) return false;
  const std::string_view count = line.substr(0, dtAt);
  const std::string_view DT = line.substr(dtAt + kBeforeDT.size());

  int32_t points = 0;
  const auto [stop, status] = std::from_chars(count.data(), count.data() + count.size(), points);
  if (count.empty() || count.front() == '-' || status != std::errc() ||
      stop != count.data() + count.size()) {
    return false;
  }
  if (DT.empty() || DT.find_first_of(" ,/'\"") != std::string_view::npos) return false;
  float step = 0.0f;
  textio::InputStream input(DT);
  const std::array<textio::Target, 1> target = {textio::Target(step)};
  if (textio::readFreeFormValues(input, target) != textio::ReadStatus::Ok || !(step > 0.0f) ||
      !std::isfinite(step)) {
    return false;
  }
  header = {points, step};
  return true;
}

bool readConversionReport(std::string_view report, int32_t& pointCount, float& DT,
                          std::string& error) {
  if (!readAnswer(report, kPointsName, pointCount)) {
    error = "the converter reported no number of points";
    return false;
  }
  if (!readAnswer(report, kDTName, DT)) {
    error = "the converter reported no DT";
    return false;
  }
  return true;
}

}  // namespace terraquake::suite
