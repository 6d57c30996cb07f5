// What terraquake-convert reports on standard output about the accelerogram it wrote: the
// answers to type into the case, among them
//   "  Number of points  -> 4000"
//   "  DT (sec)          -> 0.005"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace terraquake::suite {

// Reads the number of points and the DT (s) from the converter's standard output: the value
// after "->" on the first line naming "Number of points" and on the first naming "DT (sec)".
// Returns false with `error` set when either is missing or not a number.
bool readConversionReport(std::string_view report, int32_t& pointCount, float& DT,
                          std::string& error);

}  // namespace terraquake::suite
