#include "suite/conversion_report.h"

#include <array>
#include <cstddef>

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

}  // namespace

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
