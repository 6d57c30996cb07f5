#include "suite/motion_run.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "case/case_file.h"
#include "records/formats.h"
#include "suite/conversion_report.h"
#include "suite/motion_format.h"
#include "suite/suite_formats.h"
#include "textio/capacity.h"
#include "textio/line_reader.h"
#include "textio/run_error.h"
#include "textio/text.h"

namespace terraquake::suite {
namespace {

namespace fs = std::filesystem;

// A DT the case file holds within this share of it runs at the held value, with a note; one
// further from it is refused.
constexpr double kDTTolerance = 1e-4;

// The fields of one data line of the program's layout.
constexpr int64_t kFieldsPerLine = 8;

consteval std::size_t digitsOf(int32_t count) {
  std::size_t digits = 1;
  for (; count >= 10; count /= 10) ++digits;
  return digits;
}
static_assert(digitsOf(kMaxMotions) == kFolderNumberDigits,
              "the run folders' numbers have as many digits as the most motions a suite holds");

// The path of one of the run's files.
std::string inRunFolder(const MotionRun& run, RunFile file) {
  return run.folder + "/" + runFileName(file);
}

// The console answers of a run: 1 (a case file), its name, 0 and 0 to keep the calculated Te and
// N, the two report names, and the ENTER at the end.
std::string runAnswers() {
  return std::string("1\r\n") + runFileName(RunFile::Case) + "\r\n0\r\n0\r\n" +
         runFileName(RunFile::Results) + "\r\n" + runFileName(RunFile::Spectra) + "\r\n\r\n";
}

// A file the run leaves, read whole; empty when it cannot be read.
std::string runFileText(const MotionRun& run, RunFile file) {
  std::string text;
  std::string reason;
  readRegularFile(inRunFolder(run, file), kMaxMotionBytes, text, reason);
  return text;
}

// The first line a program wrote on its standard error, or "" when it wrote none.
std::string firstErrorLine(const MotionRun& run, RunFile errors) {
  const std::string text = runFileText(run, errors);
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The lines a program wrote on its standard error about a run that went on (the converter's
// points beyond the program's capacity, the program's degenerate result): the run's notes.
void takeWarnings(MotionRun& run, RunFile errors) {
  const std::string warnings = runFileText(run, errors);
  std::string_view rest = warnings;
  std::string_view line;
  while (textio::nextLine(rest, line)) {
    if (!line.empty()) run.notes.emplace_back(line);
  }
}

void writeRunFile(const MotionRun& run, RunFile file, std::string_view text) {
  std::string reason;
  if (!writeTextFile(inRunFolder(run, file), text, reason)) {
    throw textio::Refusal("cannot write " + inRunFolder(run, file) + ": " + reason);
  }
}

ProcessId startProgramOfRun(const std::string& program, const std::vector<std::string>& arguments,
                            const MotionRun& run, const ConsoleFiles& console) {
  std::string error;
  const ProcessId pid = startProgram(program, arguments, run.folder, console, error);
  if (pid < 0) throw textio::Refusal(error);
  return pid;
}

// The run's DT as its case file will hold it, and the points it runs: a DT the field cannot hold
// closely enough is refused; a rounding within that is noted.
void prepareAnalysis(MotionRun& run) {
  if (run.motion.DT) {
    const std::string refused = DTNotHeldReason(*run.motion.DT);
    if (!refused.empty()) throw textio::Refusal(refused);
    // The case file holds the DT with five decimals, and the run reads it from there.
    float held = 0.0f;
    if (roundedInCaseFile(*run.motion.DT, held)) {
      run.notes.push_back(
          "DT " + textio::shortNumber(static_cast<double>(*run.motion.DT)) +
          " s is held in the case file (" + std::string(cases::kTimeStep.values.notation()) +
          ") as " + textio::shortNumber(static_cast<double>(held)) + " s, which the run uses");
    }
    run.row.DT = held;
  }
  run.row.prepared = true;
  run.row.pointCount = run.motion.pointCount;
}

// The run's case, then terraquake on it.
void launchAnalysis(MotionRun& run, const SuiteSettings& suite) {
  run.motion.cycleRatio = suite.options.cycleRatio;
  std::string error;
  if (!writeRunCase(suite.suiteCase, run.folder, run.motion, error)) {
    throw textio::Refusal("writing the run's case file: " + error);
  }
  writeRunFile(run, RunFile::Answers, runAnswers());
  run.pid = startProgramOfRun(
      suite.programs.terraquake, {}, run,
      {runFileName(RunFile::Answers), runFileName(RunFile::Console), runFileName(RunFile::Errors)});
  run.stage = Stage::Analysing;
}

// The motion is ready: on to the analysis, or to wait for the suite's release.
void startAnalysis(MotionRun& run, const SuiteSettings& suite) {
  prepareAnalysis(run);
  if (suite.start == AnalysisStart::WhenReleased) {
    run.stage = Stage::Ready;
    return;
  }
  launchAnalysis(run, suite);
}

// The DT of the case file, for a motion that has none of its own.
void takeCaseDT(MotionRun& run, const SuiteSettings& suite) {
  const float DT = suite.suiteCase.analysisCase.motion.DT;
  run.motion.DT.reset();  // the case's DT record stays as written
  run.row.DT = DT;
  run.row.DTFrom = DTSource::CaseFile;
  run.notes.push_back("no DT of its own: it runs at the case file's DT of " +
                      textio::shortNumber(static_cast<double>(DT)) + " s");
}

// A motion in the program's layout: run as it is, with the points and DT its converter header
// gives, or eight points a data line at the case's DT.
void prepareProgramLayout(MotionRun& run, const MotionShape& shape, const SuiteSettings& suite) {
  if (!shape.converterHeader) {
    run.motion.pointCount = programLayoutPointCount(shape.dataLines);
    const std::string refused =
        plainLayoutTooLongReason(shape.dataLines, suite.suiteCase.analysisCase.motion.DT);
    if (!refused.empty()) throw textio::Refusal(refused);
    takeCaseDT(run, suite);
    return;
  }
  const ConverterHeader header = checkedConverterHeader(shape);
  run.motion.pointCount = header.pointCount;
  run.motion.DT = header.DT;
  run.row.DTFrom = DTSource::ConverterHeader;
}

// The record's own DT as the converter reads it; none when the record cannot be read, which the
// converter then reports.
std::optional<float> recordDT(std::string_view text, const std::string& name, MotionFormat format,
                              const SuiteSettings& suite) {
  if (format == MotionFormat::OneColumn) return suite.suiteCase.analysisCase.motion.DT;
  try {
    std::string warnings;
    return records::readRecord(text, name, {}, {}, warnings).DT;
  } catch (const textio::Refusal&) {
    return std::nullopt;
  }
}

// The converter, in the run folder, writing the run's accelerogram.
void startConversion(MotionRun& run, std::string_view text, const MotionShape& shape,
                     const SuiteSettings& suite) {
  if (suite.programs.convert.empty()) throw textio::Refusal(suite.programs.noConvert);
  // The converter runs in the run folder: the motion by its absolute name.
  std::error_code status;
  const fs::path motionPath = fs::absolute(run.row.motion, status);
  if (status) {
    throw textio::Refusal("cannot find the motion file " + run.row.motion + ": " +
                          status.message());
  }
  std::vector<std::string> arguments = {motionPath.string(), "-o", runFileName(RunFile::Motion)};
  if (shape.format == MotionFormat::OneColumn) {
    // Accelerations alone: at the case's DT, as for a file in the program's layout. Nine
    // significant digits give the float back exactly.
    std::array<char, 32> DT{};
    std::snprintf(DT.data(), DT.size(), "%.9g",
                  static_cast<double>(suite.suiteCase.analysisCase.motion.DT));
    arguments.insert(arguments.end(), {"--dt", DT.data()});
    run.DTFrom = DTSource::CaseFile;
  } else {
    run.DTFrom = DTSource::Record;
  }
  if (!suite.options.units.empty()) {
    arguments.insert(arguments.end(), {"--units", suite.options.units});
  }
  if (suite.options.resampleDT) {
    // Sampled again only when that lengthens its DT: a record already at the suite's DT or beyond
    // runs at its own.
    const float newDT = *suite.options.resampleDT;
    const std::optional<float> own = recordDT(text, run.row.motion, shape.format, suite);
    if (own && !(*own < newDT)) {
      run.notes.push_back("its DT of " + textio::shortNumber(static_cast<double>(*own)) +
                          " s is not shorter than --resample " +
                          textio::shortNumber(static_cast<double>(newDT)) +
                          " s: converted at its own DT");
    } else {
      std::array<char, 32> DT{};
      std::snprintf(DT.data(), DT.size(), "%.9g", static_cast<double>(newDT));
      arguments.insert(arguments.end(), {"--resample", DT.data()});
    }
  }
  if (suite.options.window) arguments.emplace_back("--window");
  run.pid = startProgramOfRun(
      suite.programs.convert, arguments, run,
      {"", runFileName(RunFile::ConvertOutput), runFileName(RunFile::ConvertErrors)});
  run.stage = Stage::Converting;
}

void startRun(MotionRun& run, const SuiteSettings& suite) {
  std::string text;
  std::string reason;
  if (!readRegularFile(run.row.motion, kMaxMotionBytes, text, reason)) {
    throw textio::Refusal("the motion file " + run.row.motion + " " + reason);
  }
  std::error_code status;
  fs::create_directories(run.folder, status);
  if (status) {
    throw textio::Refusal("cannot make the run folder " + run.folder + ": " + status.message());
  }
  const MotionShape shape = classifyMotion(run.row.motion, text);
  if (shape.converterHeader) run.row.record = motionRecordOf(*shape.converterHeader);
  if (shape.format != MotionFormat::ProgramLayout) {
    startConversion(run, text, shape, suite);
    return;
  }
  prepareProgramLayout(run, shape, suite);
  writeRunFile(run, RunFile::Motion, text);
  startAnalysis(run, suite);
}

// The converter has ended: on to the analysis with the points and DT of the header line it
// wrote, when the program holds them all.
void finishConversion(MotionRun& run, const ProcessEnd& waitStatus, const SuiteSettings& suite) {
  if (!exitedCleanly(waitStatus)) {
    const std::string line = firstErrorLine(run, RunFile::ConvertErrors);
    throw textio::Refusal("conversion, " + describeExit(waitStatus) +
                          (line.empty() ? "" : ": " + line));
  }
  ConverterHeader header;
  if (!readConverterHeader(runFileText(run, RunFile::Motion), header)) {
    throw textio::Refusal(std::string("conversion: ") + runFileName(RunFile::Motion) +
                          " does not start with the converter's header line");
  }
  run.row.record = motionRecordOf(header);
  // Every point it wrote, as its header line gives them: a record longer than the program reads
  // is refused as a file in the program's layout is, not run cut.
  const std::string refused = tooManyPointsReason(header.pointCount, header.DT);
  if (!refused.empty()) throw textio::Refusal("converted, " + refused);
  // Its warnings (a last partial record, a weak record's power of ten) are the user's to know.
  takeWarnings(run, RunFile::ConvertErrors);
  run.motion.pointCount = header.pointCount;
  if (run.DTFrom == DTSource::Record) {
    run.motion.DT = header.DT;
    run.row.DTFrom = DTSource::Record;
  } else {
    // A column of accelerations, converted at the case's DT: its record stays as written.
    takeCaseDT(run, suite);
  }
  startAnalysis(run, suite);
}

// The program has ended: its figures from the results file, or its error line.
void finishAnalysis(MotionRun& run, const ProcessEnd& waitStatus, const SuiteSettings& suite) {
  if (!exitedCleanly(waitStatus)) {
    const std::string line = firstErrorLine(run, RunFile::Errors);
    throw textio::Refusal(describeExit(waitStatus) + (line.empty() ? "" : ": " + line));
  }
  // The program's warnings about a completed run (a degenerate result, a name cut to its field)
  // stay in its standard error's file and are shown as the run's notes.
  takeWarnings(run, RunFile::Errors);
  std::string results;
  std::string reason;
  if (!readRegularFile(inRunFolder(run, RunFile::Results), kMaxMotionBytes, results, reason)) {
    throw textio::Refusal(std::string("no ") + runFileName(RunFile::Results) + " after the run");
  }
  std::string error;
  if (!readRunFigures(results, run.row.figures, error)) throw textio::Refusal(error);
  run.row.figuresRead = true;
  run.stage = Stage::Finished;
  if (!figuresFinite(run.row.figures)) {
    // Its figures stay in the summary, but the statistics are of finite spectra only.
    run.row.outcome = {MotionStatus::Warned,
                       nonFiniteCause(run.row.figures, suite.cycleRatio,
                                      profileCause(suite.suiteCase.analysisCase))};
    return;
  }
  const std::vector<std::string> warnings = resultWarnings(runFileText(run, RunFile::Errors));
  if (!warnings.empty()) {
    std::string reason;
    for (const std::string& warning : warnings) {
      if (!reason.empty()) reason += "; ";
      reason += warning;
    }
    run.row.outcome = {MotionStatus::Warned, reason};
    return;
  }
  run.row.outcome = {MotionStatus::Completed, {}};
}

// The boundary of a step of a motion's run: what the step refuses is the motion's failure, and
// the suite goes on with the others.
template <typename Step>
void atMotionBoundary(MotionRun& run, Step step) {
  try {
    step();
  } catch (const textio::Refusal& refusal) {
    run.stage = Stage::Finished;
    run.pid = -1;
    run.row.outcome = {MotionStatus::Failed, refusal.message()};
  }
}

}  // namespace

std::string runFolderName(std::size_t index, const std::string& motion) {
  std::string number = std::to_string(index + 1);
  number.insert(0, kFolderNumberDigits - number.size(), '0');
  std::string stem = fs::path(motion).stem().string();
  if (stem.size() > kFolderNameColumns) stem.resize(kFolderNameColumns);
  for (char& c : stem) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.';
    if (!plain) c = kFolderNameReplacement;
  }
  return stem.empty() ? number : number + kFolderNameSeparator + stem;
}

void startMotionRun(MotionRun& run, const SuiteSettings& suite) {
  atMotionBoundary(run, [&] { startRun(run, suite); });
}

void finishProgram(MotionRun& run, const ProcessEnd& waitStatus, const SuiteSettings& suite) {
  run.pid = -1;
  atMotionBoundary(run, [&] {
    if (run.stage == Stage::Converting) {
      finishConversion(run, waitStatus, suite);
    } else {
      finishAnalysis(run, waitStatus, suite);
    }
  });
}

void releaseAnalysis(MotionRun& run, const SuiteSettings& suite) {
  atMotionBoundary(run, [&] { launchAnalysis(run, suite); });
}

void markFailed(MotionRun& run, const std::string& reason) {
  run.stage = Stage::Finished;
  run.pid = -1;
  run.row.outcome = {MotionStatus::Failed, reason};
}

std::vector<std::string> resultWarnings(std::string_view errors) {
  // The program's warnings about its results, as it words them: a confirmed N of 0, a value of
  // the results file that is no finite number, a bedrock velocity not above the soil's Vs,o.
  constexpr std::string_view kPrefix = "terraquake: warning: ";
  constexpr std::array<std::string_view, 3> kAboutResults = {"N = 0", " in the results file",
                                                             " is not above the soil's Vs,o"};
  std::vector<std::string> warnings;
  std::string_view line;
  while (textio::nextLine(errors, line)) {
    if (line.substr(0, kPrefix.size()) != kPrefix) continue;
    const std::string_view message = line.substr(kPrefix.size());
    const bool aboutResults =
        message.substr(0, kAboutResults[0].size()) == kAboutResults[0] ||
        std::any_of(kAboutResults.begin() + 1, kAboutResults.end(),
                    [&](std::string_view words) { return message.find(words) != message.npos; });
    if (aboutResults) warnings.emplace_back(message);
  }
  return warnings;
}

std::string profileCause(const cases::AnalysisCase& analysisCase) {
  const int32_t soilLayers = analysisCase.layerCount - 1;
  if (soilLayers < 1) return "the profile is the bedrock alone, with no soil layer above it";
  for (int32_t i = 1; i <= soilLayers && i <= cases::kMaxLayers; ++i) {
    const cases::SoilLayer& layer = analysisCase.layers[static_cast<std::size_t>(i - 1)];
    if (!(layer.Vs > 0.0f)) {
      return "the velocity Vs of layer " + std::to_string(i) + " is " +
             textio::shortNumber(static_cast<double>(layer.Vs)) + " m/s";
    }
  }
  if (!(analysisCase.Htot > 0.0f)) {
    return "the soil layers' heights add up to Htot = " +
           textio::shortNumber(static_cast<double>(analysisCase.Htot)) + " m";
  }
  return {};
}

std::string DTNotHeldReason(float DT) {
  float held = 0.0f;
  const bool read = DTInCaseFile(DT, held);
  const double exact = static_cast<double>(DT);
  if (read && std::fabs(static_cast<double>(held) - exact) <= kDTTolerance * std::fabs(exact)) {
    return {};
  }
  const std::string field(textio::trimBlanks(caseFileDTField(DT)));
  return "its DT of " + textio::shortNumber(exact) + " s does not fit the case file's DT field (" +
         std::string(cases::kTimeStep.values.notation()) + "), which would hold it as " +
         (read ? field + " s" : "'" + field + "'") +
         ", more than a part in 10^4 from it: resample the record to a DT the field holds "
         "(--resample)";
}

ConverterHeader checkedConverterHeader(const MotionShape& shape) {
  const ConverterHeader& header = *shape.converterHeader;
  const int64_t lines =
      (static_cast<int64_t>(header.pointCount) + kFieldsPerLine - 1) / kFieldsPerLine;
  if (lines != shape.dataLines) {
    throw textio::Refusal("its converter header gives " + std::to_string(header.pointCount) +
                          " points, but it holds " + std::to_string(shape.dataLines) +
                          " lines of eight: not the file terraquake-convert wrote");
  }
  const std::string refused = tooManyPointsReason(header.pointCount, header.DT);
  if (!refused.empty()) throw textio::Refusal(refused);
  return header;
}

std::string tooManyPointsReason(int64_t points, float DT) {
  if (points <= textio::kCapacity) return {};
  return "it has " + std::to_string(points) + " points (" +
         textio::shortNumber(static_cast<double>(points) * static_cast<double>(DT)) +
         " s), more than the " + std::to_string(textio::kCapacity) +
         " the program reads: keep its strong part with --window, or sample it anew at a longer "
         "DT with --resample";
}

std::string plainLayoutTooLongReason(int64_t dataLines, float DT) {
  return tooManyPointsReason(dataLines * kFieldsPerLine, DT);
}

void markInterrupted(MotionRun& run) {
  run.stage = Stage::Finished;
  run.pid = -1;
  run.row.outcome = {MotionStatus::Interrupted, {}};
}

bool addRunSpectra(MotionRun& run, SuiteSpectra& spectra, const SuiteSettings& suite) {
  bool added = false;
  atMotionBoundary(run, [&] {
    std::string text;
    std::string reason;
    if (!readRegularFile(inRunFolder(run, RunFile::Spectra), kMaxMotionBytes, text, reason)) {
      throw textio::Refusal(std::string("no ") + runFileName(RunFile::Spectra) + " after the run");
    }
    SpectraFault fault = SpectraFault::None;
    added = addSpectraFile(text, spectra, reason, fault);
    if (added) return;
    // Its figures stay in the summary, but a statistic without it is no statistic of the suite.
    if (fault != SpectraFault::NonFinite) {
      throw textio::Refusal("left out of the statistics: " + reason);
    }
    // A spectrum that is no finite numbers is a result the run warns of.
    if (run.row.outcome.status != MotionStatus::Warned) {
      run.row.outcome = {MotionStatus::Warned,
                         nonFiniteCause(run.row.figures, suite.cycleRatio,
                                        profileCause(suite.suiteCase.analysisCase))};
    }
  });
  return added;
}

}  // namespace terraquake::suite
