// The suite's case: read once with the program's own case-file reader, written again for each
// run with the program's own case-file writer, the motion's name, point count and DT in place of
// the case's.
#pragma once

#include <cstdint>
#include <string>

#include "case/analysis_case.h"

namespace terraquake::suite {

// Reads the case file at `path` as a run that answers 1 and the file's name would: the program's
// reader, answered on a console in memory, opening the name inside the file's folder. Returns
// false with `error` set when the file is not there, its name does not fit the program's
// 30-character name field, or the reader ends on a bad record or file (the report line the
// program would give, without its line end); the case is then not to be used.
bool readCaseFile(const std::string& path, cases::AnalysisCase& analysisCase, std::string& error);

// What a run changes in the suite's case.
struct RunMotion {
  int32_t pointCount = 0;  // points of the run's accelerogram
  float DT = 0.0f;         // its time step (s)
};

// The names inside each run folder, short enough for the 30-character name fields.
constexpr const char* kRunCaseName = "site.case";
constexpr const char* kRunMotionName = "motion.txt";

// Writes `kRunCaseName` in `folder`: the case with accelerogram file `kRunMotionName` and the
// run's point count and DT, through the program's case-file writer. Returns false with `error`
// set to the writer's report line (without its line end) when it fails.
bool writeRunCase(const cases::AnalysisCase& analysisCase, const std::string& folder,
                  const RunMotion& motion, std::string& error);

// The DT as the case file holds it, when that differs from `DT` (its F8.5 field keeps five
// decimals); false when the field holds `DT` exactly.
bool roundedInCaseFile(float DT, float& held);

}  // namespace terraquake::suite
