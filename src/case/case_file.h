// The case file: an analysis case as text records (headings and values) that a later run reads
// back instead of the dialog. Written with fixed fields, read free-form, so a hand-edited file
// need only keep each value on its record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "case/analysis_case.h"
#include "textio/channels.h"

namespace terraquake::cases {

// Writes the 15 + layerCount records of the case file named by caseFileName.
void saveCaseFile(textio::RunChannels& channels, const AnalysisCase& analysisCase);

// Asks for the case file name and fills the whole case from the file, with Htot and the velocities
// derived from blow counts.
void loadCaseFile(textio::RunChannels& channels, AnalysisCase& analysisCase);

// Reads the case file `name` inside `folder` (empty: the current folder) as a run answering 1 and
// that name would, with the console in memory: the companion tools' way to read a case with the
// program's own reader. Returns false with `error` set to the reader's report line (without its
// line end) when the file does not hold a case the program can read.
bool loadCaseFileIn(const std::string& folder, std::string_view name, AnalysisCase& analysisCase,
                    std::string& error);

// New values for records of the motion settings; a record without one stays as it stands.
struct MotionRecords {
  std::optional<FileName> accelerogramFile;
  std::optional<int32_t> pointCount;
  std::optional<float> DT;  // s
  std::optional<float> cycleRatio;
};

// The case file `text` with the records of `records` written anew: the lines a record's values
// are read from become one line holding the new value in the field saveCaseFile writes it in,
// ended as the last of those lines was. Every other line stays byte for byte, so the file reads
// back with only those values changed. Returns false, `out` then meaning nothing, when the text
// ends before its last record or holds a layer count outside the profile (never for a text that
// loadCaseFile reads completely).
bool replaceMotionRecords(std::string_view text, const MotionRecords& records, std::string& out);

}  // namespace terraquake::cases
