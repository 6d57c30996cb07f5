// Which form a motion file has: already the program's accelerogram layout, a PEER .AT2 record,
// or a column file; and how many points a file in the program's layout holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "suite/conversion_report.h"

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
  // ProgramLayout: the points and DT of a file terraquake-convert wrote, from its header line.
  std::optional<ConverterHeader> converterHeader;
};

// Tells the forms apart from the file's name and text:
// - PeerAt2 when the name ends in ".AT2" (any case), or the fourth line names NPTS (the .AT2
//   header is four lines, the fourth "NPTS= ..., DT= ... SEC");
// - ProgramLayout when at least one line follows the first and every line after the first is
//   read as the program reads it: its first 72 columns, eight 9-column fields, and nothing after
//   them. Every line but the last reaches column 72 (eight fields); the last may be shorter, one
//   to eight whole fields (9, 18, ..., 72 columns) once the blanks that end it are left aside.
//   Empty lines (or lines of blanks) at the end of the file do not count. The fields are not
//   converted here: a field that is not a valid F9.6 value is the program's to report. When the
//   first line is the header terraquake-convert writes, `converterHeader` holds what it says;
// - OneColumn when the first line that is neither blank nor starts with '#' holds one value
//   (values separated by blanks, tabs or commas, as the converter reads them);
// - Columns otherwise.
MotionShape classifyMotion(std::string_view fileName, std::string_view text);

// The point count of a file in the program's layout: eight samples per data line, capped at
// 99999999, the largest count the case file's I8 field holds (the program then refuses it as
// beyond its capacity rather than failing to read asterisks).
int32_t programLayoutPointCount(int64_t dataLines);

}  // namespace terraquake::suite
