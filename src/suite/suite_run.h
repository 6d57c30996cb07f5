// One site against a suite of motions: a run of the program per motion, each in its own folder,
// up to JOBS at once; then the summary and the mean spectra of the runs that completed.
#pragma once

#include <cstdint>
#include <string>

#include "case/analysis_case.h"
#include "suite/suite_options.h"

namespace terraquake::suite {

// The executables the suite starts.
struct SuitePrograms {
  std::string terraquake;  // the analysis program
  std::string convert;     // the converter of .AT2 and column files; empty: there is none
  std::string noConvert;   // why there is none: the failure of every motion that needs it
};

struct SuiteOutcome {
  int32_t completed = 0;
  int32_t failed = 0;
};

// The files of the suite in OUTDIR.
constexpr const char* kSummaryName = "summary.csv";
constexpr const char* kMeanSpectraName = "mean-spectra.txt";

// Runs every motion of `options` on the case and writes the summary and the mean spectra into
// OUTDIR. A motion that fails is reported on standard error with its reason and the others go on.
// Shows a progress line on standard error while runs are going, when that is a terminal. Returns
// false with `error` set when OUTDIR or a suite file cannot be written.
bool runSuite(const SuiteOptions& options, const cases::AnalysisCase& analysisCase,
              const SuitePrograms& programs, SuiteOutcome& outcome, std::string& error);

}  // namespace terraquake::suite
