// What terraquake-convert reports on standard output about the accelerogram it wrote.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace terraquake::suite {

// Reads the number of points and the DT (s) from the converter's standard output. Returns false
// with `error` set when they are not there.
bool readConversionReport(std::string_view report, int32_t& pointCount, float& DT,
                          std::string& error);

}  // namespace terraquake::suite
