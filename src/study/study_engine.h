// The program's own analysis, in process: a motion read once as the program reads its
// accelerogram, its excitation analysis once for every site that shares its settings, and the
// site's stages per run, each value the one `terraquake` writes for the run's case. Every call
// of the program's stages is made here.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "case/analysis_case.h"
#include "excitation/accelerogram.h"
#include "excitation/excitation_analysis.h"
#include "excitation/period_grid.h"
#include "reports/reports.h"
#include "run/analysis.h"
#include "site/site_response.h"
#include "suite/run_summary.h"
#include "suite/suite_case.h"
#include "suite/suite_options.h"

namespace terraquake::study {

// One motion of the study, read once.
struct StudyMotion {
  std::string name;     // as named on the command line
  std::string failure;  // why no run of it can go (before the program would start); empty: none
  // The program's report on reading it as its accelerogram, which a run gives after the checks
  // of its case; empty when it was read.
  std::string readFailure;
  int32_t pointCount = 0;
  std::optional<float> DT;  // its own time step (s); none: each run takes its case's DT
  suite::DTSource DTFrom = suite::DTSource::Unknown;
  // A motion in the program's layout without a converter header: its data lines, which each
  // site's run refuses, as the suite does, when they hold more points than the program reads.
  std::optional<int64_t> plainDataLines;
  suite::MotionRecord record;      // its names, from a converter's header line
  std::vector<std::string> notes;  // what the suite notes about the motion
  std::unique_ptr<excitation::Accelerogram> accelerogram;  // as the program reads it (file units)
};

// Reads `path` as the suite takes a motion: a file in the program's layout as it stands, any
// other through the converter's readers in the program's layout; then its samples as the program
// reads the accelerogram file. `scratch` is a folder the motion's accelerogram is written into for
// the program's reader, and left there under the name of a run's accelerogram (the caller removes
// it) for a reading of the record again.
StudyMotion loadMotion(const std::string& path, const suite::SuiteOptions& options,
                       const std::string& scratch);

// One run's case: the site's (or a realisation's) case with the motion's records, as the suite's
// run case holds them (`analysisCase`, named as the suite names a run's case and accelerogram);
// what the run changes in the case, the held DT and where it came from.
struct RunCase {
  suite::RunMotion motion;
  float DT = 0.0f;
  suite::DTSource DTFrom = suite::DTSource::Unknown;
  std::vector<std::string> notes;
};
void makeRunCase(const suite::SuiteCase& siteCase, const StudyMotion& motion,
                 std::optional<float> cycleRatio, RunCase& run, cases::AnalysisCase& analysisCase);

// The excitation analyses of a study: one per motion and distinct settings (peak, cycle ratio,
// DT, points, period grid), computed the first time a run asks and shared by the others. Safe to
// call from many threads.
class ExcitationCache {
 public:
  // `spectrumThreads` for each spectrum: 1 where many are computed side by side.
  ExcitationCache(const std::vector<StudyMotion>& motions, int32_t spectrumThreads);
  ~ExcitationCache();
  ExcitationCache(const ExcitationCache&) = delete;
  ExcitationCache& operator=(const ExcitationCache&) = delete;
  // The analysis of motion `index` for `analysisCase`'s settings, or the program's report line
  // (without its line end) in `failure`.
  const run::MotionAnalysis* find(std::size_t index, const cases::AnalysisCase& analysisCase,
                                  std::string& failure);

 private:
  struct Entry;
  const std::vector<StudyMotion>& motions_;
  int32_t spectrumThreads_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Entry>> entries_;
};

// The numbers of one run, as the program's analysis gives them.
struct RunNumbers {
  cases::AnalysisCase runCase;  // the run's case (large: keep it on the heap)
  std::unique_ptr<reports::RunResults> results;  // with the report names of a run folder
  std::vector<std::string> warnings;  // the program's warnings about the case and the results
};

// The program's analysis of `numbers.runCase` under its motion's analysis, Te and N as
// calculated and kept. Throws the program's RunError or Refusal.
void analyseRun(const run::MotionAnalysis& motion, RunNumbers& numbers);

// The results file's value lines and the spectra file of a run, as the program writes them.
void formatValueLines(const RunNumbers& numbers, std::string& out);
void formatSpectraFile(const RunNumbers& numbers, std::string& out);

// The program's two reports of a run, written by its report writers into `folder`. Returns false
// with `error` set when they cannot be written.
bool writeRunReports(const std::string& folder, const RunNumbers& numbers, std::string& error);

// The report line of the program's error, without its line end, from a RunError or Refusal.
std::string runFailure(const std::exception_ptr& fault);

}  // namespace terraquake::study
