#include "suite/conversion_report.h"

#include <array>

#include "textio/free_form.h"
#include "textio/input_stream.h"

namespace terraquake::suite {

bool readConversionReport(std::string_view report, int32_t& pointCount, float& DT,
                          std::string& error) {
  textio::InputStream input(report);
  const std::array<textio::Target, 2> targets = {textio::Target(pointCount), textio::Target(DT)};
  if (textio::readFreeFormValues(input, targets) != textio::ReadStatus::Ok) {
    error = "the converter reported no number of points and DT";
    return false;
  }
  return true;
}

}  // namespace terraquake::suite
