// One motion's run of a suite: its run folder, its motion converted when it is not in the
// program's layout, the run's case, the program on it, and its outcome read from the reports it
// leaves. Each step starts the next program and returns at once; the scheduler (suite_run.h)
// waits for the programs and hands each end to finishProgram. A step that fails reports it as a
// textio::Refusal, which the boundary of the step catches and makes the motion's outcome: the
// other motions go on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "case/analysis_case.h"
#include "suite/child_process.h"
#include "suite/conversion_report.h"
#include "suite/mean_spectra.h"
#include "suite/motion_format.h"
#include "suite/run_summary.h"
#include "suite/suite_case.h"
#include "suite/suite_options.h"

namespace terraquake::suite {

// The executables the suite starts.
struct SuitePrograms {
  std::string terraquake;  // the analysis program
  std::string convert;     // the converter of records in other layouts; empty: there is none
  std::string noConvert;   // why there is none: the failure of every motion that needs it
};

// Whether a run goes on to the analysis as soon as its motion is ready, or waits there: a suite
// scaled to a target needs every motion's spectrum before it knows any run's amax.
enum class AnalysisStart { AtOnce, WhenReleased };

// The suite's settings every run shares.
struct SuiteSettings {
  const SuiteOptions& options;
  const SuiteCase& suiteCase;
  const SuitePrograms& programs;
  float cycleRatio;  // the runs' ratio for the cycle count
  AnalysisStart start = AnalysisStart::AtOnce;
};

// A motion is read whole up to this size: a record of the converter's 10^6 points in two columns
// takes some 30 MiB. So is every file a run leaves that the suite reads back.
constexpr std::size_t kMaxMotionBytes = std::size_t{64} << 20;

enum class Stage {
  Waiting,     // not started
  Converting,  // terraquake-convert is writing the run's accelerogram
  Ready,       // its accelerogram is in the run folder, the analysis waits to be released
  Analysing,   // terraquake is running
  Finished,    // completed, failed or interrupted: the row's outcome says which
};

struct MotionRun {
  std::string folder;
  // Shown after the runs: where the DT came from, the converter's warnings, a DT the case file
  // cannot hold exactly.
  std::vector<std::string> notes;
  Stage stage = Stage::Waiting;
  ProcessId pid = -1;  // the running program's, while one runs
  RunMotion motion;    // what the run's case changes (its amax too, when scaled)
  // Where the DT of a motion being converted comes from, once the conversion has succeeded.
  DTSource DTFrom = DTSource::Unknown;
  SummaryRow row;

  bool running() const { return stage == Stage::Converting || stage == Stage::Analysing; }
  // Finished, or waiting to be released: nothing of it runs until the suite says.
  bool settled() const { return stage == Stage::Finished || stage == Stage::Ready; }
};

// The name of the run folder of the motion `index` (from 0) of the command line, `motion`
// (suite_formats.h): "0007-kobe_1995". The number keeps the folders in the order of the command
// line, and apart when two motions share a name.
std::string runFolderName(std::size_t index, const std::string& motion);

// Reads the motion, makes its run folder and starts the run's first program: the converter, or
// the program at once for a motion in the program's layout. Finished when it fails.
void startMotionRun(MotionRun& run, const SuiteSettings& suite);

// The run's program has ended with `waitStatus`: a conversion goes on to the analysis with the
// points and DT the converter reports, an analysis finishes with the figures of its results file
// (completed), or with its error line (failed).
void finishProgram(MotionRun& run, const ProcessEnd& waitStatus, const SuiteSettings& suite);

// Starts the analysis of a run that is Ready, with what its case changes in `run.motion`;
// Finished when that fails.
void releaseAnalysis(MotionRun& run, const SuiteSettings& suite);

// Finished as failed, for `reason`: a step of the suite's own between its programs refused it.
void markFailed(MotionRun& run, const std::string& reason);

// Finished without an outcome of its own: a stop signal came first.
void markInterrupted(MotionRun& run);

// The warnings of the program about a run's results (N = 0, a value that is no finite number,
// the bedrock not above Vs,o), among the lines of its standard error `errors`; each without the
// program's "terraquake: warning: " before it.
std::vector<std::string> resultWarnings(std::string_view errors);

// Why the profile of `analysisCase` gives the soil column no Vs,o or Ts,el, in words, or "" when
// its rows hold a soil layer and every soil layer a height and a velocity above 0.
std::string profileCause(const cases::AnalysisCase& analysisCase);

// The case file's DT field does not hold `DT` to within a part in 10^4: the reason to refuse the
// motion, naming the field, the DT and what the field would make of it, and the way out; "" when
// the field holds it closely enough.
std::string DTNotHeldReason(float DT);

// A motion of more points than the program reads is refused: the reason, with its length and the
// ways out; "" for one the program reads whole.
std::string tooManyPointsReason(int64_t points, float DT);

// The same for a motion in the program's layout without a converter header, run at a case's DT:
// its points are eight a data line.
std::string plainLayoutTooLongReason(int64_t dataLines, float DT);

// The converter header of a motion in the program's layout (shape.converterHeader, which must be
// there), checked against the data lines that follow it and against the points the program reads:
// throws the refusal of a header that is not the file terraquake-convert wrote, or of a record
// longer than the program reads.
ConverterHeader checkedConverterHeader(const MotionShape& shape);

// Adds the spectra file of a run that ran to its end to `spectra`; returns whether it was added. A
// run whose spectra hold values that are no finite numbers is warned (its figures stay in its
// row); one whose spectra cannot be added for any other reason fails: a statistic without it is
// no statistic of the suite.
bool addRunSpectra(MotionRun& run, SuiteSpectra& spectra, const SuiteSettings& suite);

}  // namespace terraquake::suite
