// Acceleration records as they come from elsewhere, read into samples in g: the PEER
// strong-motion format (.AT2) and plain text with one column (acceleration) or two (time and
// acceleration). Every number goes through textio's free-form reader; a time column is then read
// again in double precision, so that evenly spaced late times stay evenly spaced.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "textio/input_stream.h"

namespace terraquake::convert {

// Samples a record may have: 10^6, far beyond any strong-motion record (10^4 s at 0.01 s).
constexpr int32_t kMaxSamples = 1000000;

// Units of the acceleration values in the source file.
enum class Units {
  G,                            // g
  MetresPerSecondSquared,       // m/s2, divided by 9.80665
  CentimetresPerSecondSquared,  // cm/s2 (gal), divided by 980.665
};

enum class SourceFormat {
  Peer,        // four header lines, NPTS and DT on the fourth, then values in free columns
  OneColumn,   // acceleration only; DT from --dt
  TwoColumns,  // time (s) and acceleration
};

struct ConvertOptions {
  Units units = Units::G;
  bool dtGiven = false;  // --dt was given: it is the record's DT
  float DT = 0.0f;       // s
};

struct SourceRecord {
  SourceFormat format = SourceFormat::OneColumn;
  std::string title;  // PEER: line 2 without its outer blanks (event, station, component)
  int32_t pointCount = 0;
  float DT = 0.0f;                           // s
  std::array<float, kMaxSamples> samples{};  // g; sample i + 1 is at time (i + 1) x DT
};

// Reads a source file from `input`. A file whose fourth line holds "NPTS" (either case) is a
// PEER record; any other is read as columns, where blank lines and lines starting with '#' are
// passed over and every other line holds the same number (one or two) of values.
// Returns false with `error` set when the file cannot be converted; adds a line to `warnings`
// for each thing the user should know about (a --dt that replaces the file's DT, values after
// the NPTS-th). `fileName` only appears in the messages.
bool readSourceRecord(textio::InputStream& input, std::string_view fileName,
                      const ConvertOptions& options, SourceRecord& record, std::string& error,
                      std::string& warnings);

}  // namespace terraquake::convert
