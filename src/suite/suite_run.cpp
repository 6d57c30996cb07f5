#include "suite/suite_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "suite/child_process.h"
#include "suite/conversion_report.h"
#include "suite/mean_spectra.h"
#include "suite/motion_format.h"
#include "suite/run_summary.h"
#include "suite/suite_case.h"
#include "textio/line_reader.h"

namespace terraquake::suite {
namespace {

namespace fs = std::filesystem;

// The files of a run folder besides the case and the motion.
constexpr const char* kAnswersName = "answers.txt";
constexpr const char* kConsoleName = "console.txt";
constexpr const char* kErrorsName = "errors.txt";
constexpr const char* kResultsName = "results.txt";
constexpr const char* kSpectraName = "spectra.txt";
constexpr const char* kConvertOutputName = "convert.txt";
constexpr const char* kConvertErrorsName = "convert-errors.txt";

// Every file the suite writes in a run folder; any left from an earlier suite go first, so that
// no old report is taken for the new run's.
constexpr std::array<const char*, 9> kRunFiles = {
    kRunCaseName, kRunMotionName, kAnswersName,       kConsoleName,      kErrorsName,
    kResultsName, kSpectraName,   kConvertOutputName, kConvertErrorsName};

// The console answers of a run: 1 (a case file), its name, 0 and 0 to keep the calculated Te and
// N, the two report names, and the ENTER at the end.
std::string runAnswers() {
  return std::string("1\r\n") + kRunCaseName + "\r\n0\r\n0\r\n" + kResultsName + "\r\n" +
         kSpectraName + "\r\n\r\n";
}

// A run folder's name keeps this much of the motion's name.
constexpr std::size_t kFolderNameColumns = 40;

enum class Stage {
  Waiting,     // not started
  Converting,  // terraquake-convert is writing the run's accelerogram
  Analysing,   // terraquake is running
  Finished,    // completed or failed; `row` says which
};

struct MotionRun {
  std::string folder;
  // Shown after the runs: the converter's warnings, a DT the case file cannot hold exactly.
  std::vector<std::string> notes;
  Stage stage = Stage::Waiting;
  pid_t pid = -1;
  SummaryRow row;
};

// The whole file as bytes; false when it cannot be opened or read (a folder, say).
bool readWholeFile(const std::string& path, std::string& text) {
  text.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::array<char, 65536> buffer{};
  bool read = true;
  while (true) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) read = false;
    if (got <= 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(fd);
  return read;
}

// Creates or replaces the file with `text`; false when it cannot be written completely.
bool writeWholeFile(const std::string& path, std::string_view text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool written = true;
  while (!text.empty()) {
    const ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      written = false;
      break;
    }
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return ::close(fd) == 0 && written;
}

// The first line a program wrote on its standard error, or "" when it wrote none.
std::string firstErrorLine(const std::string& folder, const char* name) {
  std::string text;
  readWholeFile(folder + "/" + name, text);
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// "07-kobe_1995" for the 7th of at least ten motions: the number keeps the folders in the order
// of the command line and apart when two motions share a name.
std::string runFolderName(std::size_t index, std::size_t count, const std::string& motion) {
  std::string number = std::to_string(index + 1);
  const std::size_t digits = std::to_string(count).size();
  if (number.size() < digits) number.insert(0, digits - number.size(), '0');
  std::string stem = fs::path(motion).stem().string();
  if (stem.size() > kFolderNameColumns) stem.resize(kFolderNameColumns);
  for (char& c : stem) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.';
    if (!plain) c = '_';
  }
  return stem.empty() ? number : number + "-" + stem;
}

void fail(MotionRun& run, const std::string& reason) {
  run.stage = Stage::Finished;
  run.row.completed = false;
  run.row.status = "failed: " + reason;
}

// The run's case, then terraquake on it.
void startAnalysis(MotionRun& run, const cases::AnalysisCase& analysisCase,
                   const SuitePrograms& programs) {
  std::string error;
  const RunMotion motion{run.row.pointCount, run.row.DT};
  float held = 0.0f;
  if (roundedInCaseFile(motion.DT, held)) {
    std::array<char, 128> note{};
    std::snprintf(note.data(), note.size(),
                  "DT %g s is held in the case file (F8.5) as %g s, which the run uses",
                  static_cast<double>(motion.DT), static_cast<double>(held));
    run.notes.push_back(note.data());
  }
  if (!writeRunCase(analysisCase, run.folder, motion, error)) {
    fail(run, "writing the run's case file: " + error);
    return;
  }
  run.row.prepared = true;
  if (!writeWholeFile(run.folder + "/" + kAnswersName, runAnswers())) {
    fail(run, std::string("cannot write ") + run.folder + "/" + kAnswersName);
    return;
  }
  run.pid = startProgram(programs.terraquake, {}, run.folder,
                         {kAnswersName, kConsoleName, kErrorsName}, error);
  if (run.pid < 0) {
    fail(run, error);
    return;
  }
  run.stage = Stage::Analysing;
}

// Prepares the run folder and starts the first process of the run: the converter, or the
// program at once for a motion already in the program's layout.
void startRun(MotionRun& run, const SuiteOptions& options, const cases::AnalysisCase& analysisCase,
              const SuitePrograms& programs) {
  std::error_code status;
  fs::create_directories(run.folder, status);
  if (status) {
    fail(run, "cannot make the run folder " + run.folder + ": " + status.message());
    return;
  }
  for (const char* name : kRunFiles) fs::remove(fs::path(run.folder) / name, status);

  std::string text;
  if (!readWholeFile(run.row.motion, text)) {
    fail(run, "cannot read the motion file " + run.row.motion);
    return;
  }
  const MotionShape shape = classifyMotion(run.row.motion, text);
  if (shape.format == MotionFormat::ProgramLayout) {
    // Already the program's accelerogram: eight points a line, the case's DT.
    if (!writeWholeFile(run.folder + "/" + kRunMotionName, text)) {
      fail(run, std::string("cannot write ") + run.folder + "/" + kRunMotionName);
      return;
    }
    run.row.pointCount = programLayoutPointCount(shape.dataLines);
    run.row.DT = analysisCase.motion.DT;
    startAnalysis(run, analysisCase, programs);
    return;
  }
  if (programs.convert.empty()) {
    fail(run, programs.noConvert);
    return;
  }
  // The converter runs in the run folder: the motion by its absolute name.
  const fs::path motionPath = fs::absolute(run.row.motion, status);
  if (status) {
    fail(run, "cannot find the motion file " + run.row.motion + ": " + status.message());
    return;
  }
  std::string error;
  std::vector<std::string> arguments = {motionPath.string(), "-o", kRunMotionName};
  if (shape.format == MotionFormat::OneColumn) {
    // Accelerations alone: at the case's DT, as for a file in the program's layout. Nine
    // significant digits give the float back exactly.
    std::array<char, 32> DT{};
    std::snprintf(DT.data(), DT.size(), "%.9g", static_cast<double>(analysisCase.motion.DT));
    arguments.insert(arguments.end(), {"--dt", DT.data()});
  }
  if (!options.units.empty()) arguments.insert(arguments.end(), {"--units", options.units});
  run.pid = startProgram(programs.convert, arguments, run.folder,
                         {"", kConvertOutputName, kConvertErrorsName}, error);
  if (run.pid < 0) {
    fail(run, error);
    return;
  }
  run.stage = Stage::Converting;
}

// The converter has ended: on to the analysis with the points and DT it reports.
void finishConversion(MotionRun& run, int waitStatus, const cases::AnalysisCase& analysisCase,
                      const SuitePrograms& programs) {
  if (!exitedCleanly(waitStatus)) {
    const std::string line = firstErrorLine(run.folder, kConvertErrorsName);
    fail(run, "conversion, " + describeExit(waitStatus) + (line.empty() ? "" : ": " + line));
    return;
  }
  // Its warnings (points beyond the program's capacity, a last partial record) are the user's to
  // know.
  std::string warnings;
  readWholeFile(run.folder + "/" + kConvertErrorsName, warnings);
  std::string_view rest = warnings;
  std::string_view line;
  while (textio::nextLine(rest, line)) {
    if (!line.empty()) run.notes.emplace_back(line);
  }
  std::string report;
  std::string error;
  readWholeFile(run.folder + "/" + kConvertOutputName, report);
  if (!readConversionReport(report, run.row.pointCount, run.row.DT, error)) {
    fail(run, "conversion: " + error);
    return;
  }
  startAnalysis(run, analysisCase, programs);
}

// The program has ended: its figures from the results file, or its error line.
void finishAnalysis(MotionRun& run, int waitStatus) {
  run.stage = Stage::Finished;
  if (!exitedCleanly(waitStatus)) {
    const std::string line = firstErrorLine(run.folder, kErrorsName);
    fail(run, describeExit(waitStatus) + (line.empty() ? "" : ": " + line));
    return;
  }
  std::string results;
  std::string error;
  if (!readWholeFile(run.folder + "/" + kResultsName, results)) {
    fail(run, std::string("no ") + kResultsName + " after the run");
    return;
  }
  if (!readRunFigures(results, run.row.figures, error)) {
    fail(run, error);
    return;
  }
  run.row.figuresRead = true;
  run.row.completed = true;
  run.row.status = "completed";
}

// The progress line: rewritten in place on a terminal, absent otherwise.
struct Progress {
  bool shown = ::isatty(STDERR_FILENO) == 1;

  void show(std::size_t done, std::size_t total, int32_t failed, int32_t running) const {
    if (!shown) return;
    std::fprintf(stderr, "\rterraquake-suite: %zu/%zu done, %d failed, %d running\033[K", done,
                 total, failed, running);
    std::fflush(stderr);
  }
  void clear() const {
    if (!shown) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
  }
};

int32_t defaultJobs() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int32_t>(std::min(cores, 4096u));
}

}  // namespace

bool runSuite(const SuiteOptions& options, const cases::AnalysisCase& analysisCase,
              const SuitePrograms& programs, SuiteOutcome& outcome, std::string& error) {
  std::error_code status;
  fs::create_directories(options.outDir, status);
  if (status) {
    error = "cannot make " + options.outDir + ": " + status.message();
    return false;
  }

  const std::size_t total = options.motions.size();
  std::vector<MotionRun> runs(total);
  for (std::size_t i = 0; i < total; ++i) {
    runs[i].row.motion = options.motions[i];
    runs[i].folder =
        (fs::path(options.outDir) / runFolderName(i, total, options.motions[i])).string();
  }

  const int32_t jobs = options.jobs > 0 ? options.jobs : defaultJobs();
  const Progress progress;
  std::size_t next = 0;
  std::size_t done = 0;
  int32_t running = 0;
  int32_t failed = 0;
  const auto finished = [&](const MotionRun& run) {
    ++done;
    if (!run.row.completed) ++failed;
  };
  while (done < total) {
    while (running < jobs && next < total) {
      MotionRun& run = runs[next++];
      startRun(run, options, analysisCase, programs);
      if (run.stage == Stage::Finished) {
        finished(run);
      } else {
        ++running;
      }
    }
    progress.show(done, total, failed, running);
    if (running == 0) continue;

    int waitStatus = 0;
    const pid_t pid = waitForAnyProgram(waitStatus);
    if (pid < 0) {
      progress.clear();
      error = "lost track of the running programs";
      return false;
    }
    for (MotionRun& run : runs) {
      if (run.pid != pid || run.stage == Stage::Finished || run.stage == Stage::Waiting) continue;
      run.pid = -1;
      if (run.stage == Stage::Converting) {
        finishConversion(run, waitStatus, analysisCase, programs);
      } else {
        finishAnalysis(run, waitStatus);
      }
      if (run.stage == Stage::Finished) {
        --running;
        finished(run);
      }
      break;
    }
  }
  progress.clear();

  // The mean over the runs that completed, in the order of the command line.
  const std::unique_ptr<SpectraSums> sums = std::make_unique<SpectraSums>();
  for (MotionRun& run : runs) {
    if (!run.row.completed) continue;
    std::string spectra;
    std::string reason;
    if (!readWholeFile(run.folder + "/" + kSpectraName, spectra)) {
      fail(run, std::string("no ") + kSpectraName + " after the run");
    } else if (!addSpectraFile(spectra, *sums, reason)) {
      // Its figures stay in the summary, but a mean without it is no mean of the suite.
      fail(run, "left out of the mean: " + reason);
    }
  }

  std::string summary;
  formatSummaryHeading(summary);
  outcome = SuiteOutcome{};
  for (const MotionRun& run : runs) {
    for (const std::string& note : run.notes) {
      std::fprintf(stderr, "terraquake-suite: %s: note: %s\n", run.row.motion.c_str(),
                   note.c_str());
    }
    formatSummaryRow(run.row, summary);
    if (run.row.completed) {
      ++outcome.completed;
    } else {
      ++outcome.failed;
      std::fprintf(stderr, "terraquake-suite: %s: %s\n", run.row.motion.c_str(),
                   run.row.status.c_str());
    }
  }
  const std::string summaryPath = (fs::path(options.outDir) / kSummaryName).string();
  if (!writeWholeFile(summaryPath, summary)) {
    error = "cannot write " + summaryPath;
    return false;
  }
  const std::string meanPath = (fs::path(options.outDir) / kMeanSpectraName).string();
  if (sums->fileCount == 0) {
    // No run completed: no mean, and none left from an earlier suite.
    fs::remove(meanPath, status);
    return true;
  }
  std::string mean;
  formatMeanSpectra(*sums, mean);
  if (!writeWholeFile(meanPath, mean)) {
    error = "cannot write " + meanPath;
    return false;
  }
  return true;
}

}  // namespace terraquake::suite
