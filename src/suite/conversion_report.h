// What terraquake-convert says about the accelerogram it wrote: on standard output, the answers
// to type into the case, among them
//   "  Number of points  -> 4000"
//   "  DT (sec)          -> 0.005"
// and, in the file itself, its header line
//   "Converted from RSN6_IMPVALL.I_I-ELC180.AT2 (PEER record: ...): 1559 points, DT 0.02 s,
//   acceleration in g" (one line).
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

// The samples of a file the converter wrote, as its header line gives them.
struct ConverterHeader {
  int32_t pointCount = 0;  // every point in the file, also those beyond the program's capacity
  float DT = 0.0f;         // s
};

// True, with the count and DT, when `line` is the converter's header line: it starts with
// "Converted from " and ends in "): N points, DT X s, acceleration in g" (blanks after it aside),
// where N is a whole number and X a positive time step read as any answer is.
bool readConverterHeader(std::string_view line, ConverterHeader& header);

}  // namespace terraquake::suite
