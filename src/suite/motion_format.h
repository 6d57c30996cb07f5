// Which form a motion file has: already the program's accelerogram layout, a PEER .AT2 record,
// or a column file; and how many points a file in the program's layout holds.
#pragma once

#include <cstdint>
#include <string_view>

namespace terraquake::suite {

enum class MotionFormat {
  ProgramLayout,  // a header line, then lines of 9-column F9.6 fields: run as it is
  PeerAt2,        // PEER .AT2: converted first
  OneColumn,      // a column of accelerations: converted first, at the case's DT
  Columns,        // time and acceleration columns (or anything else): converted first
};

struct MotionShape {
  MotionFormat format = MotionFormat::Columns;
  int64_t dataLines = 0;  // ProgramLayout: the lines after the header
};

// Tells the forms apart from the file's name and text:
// - PeerAt2 when the name ends in ".AT2" (any case), or the fourth line names NPTS (the .AT2
//   header is four lines, the fourth "NPTS= ..., DT= ... SEC");
// - ProgramLayout when at least one line follows the first and every line after the first is
//   one to eight 9-column fields (9, 18, ..., 72 columns), every one but the last exactly eight
//   fields, as the program's accelerogram is written. Empty lines at the end of the file do not
//   count. The fields are not converted here: a field that is not a valid F9.6 value is the
//   program's to report;
// - OneColumn when the first line that is neither blank nor starts with '#' holds one value
//   (values separated by blanks, tabs or commas, as the converter reads them);
// - Columns otherwise.
MotionShape classifyMotion(std::string_view fileName, std::string_view text);

// The point count of a file in the program's layout: eight samples per data line, capped at
// 99999999, the largest count the case file's I8 field holds (the program then refuses it as
// beyond its capacity rather than failing to read asterisks).
int32_t programLayoutPointCount(int64_t dataLines);

}  // namespace terraquake::suite
