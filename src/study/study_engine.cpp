#include "study/study_engine.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "convert/accelerogram_file.h"
#include "convert/source_record.h"
#include "platform/platform.h"
#include "records/formats.h"
#include "records/header_line.h"
#include "records/program_record.h"
#include "reports/report_formats.h"
#include "suite/motion_format.h"
#include "suite/conversion_report.h"
#include "suite/motion_run.h"
#include "suite/suite_formats.h"
#include "textio/capacity.h"
#include "textio/channels.h"
#include "textio/input_stream.h"
#include "textio/line_reader.h"
#include "textio/record_layout.h"
#include "textio/run_error.h"
#include "textio/text.h"

namespace terraquake::study {
namespace {

namespace fs = std::filesystem;

// The names of a run's files, the suite's run folder's own.
const char* const kRunCaseName = suite::runFileName(suite::RunFile::Case);
const char* const kRunMotionName = suite::runFileName(suite::RunFile::Motion);
const char* const kResultsName = suite::runFileName(suite::RunFile::Results);
const char* const kSpectraName = suite::runFileName(suite::RunFile::Spectra);

// The note on a motion that runs at each site's case DT.
constexpr const char* kCaseDTNote = "no DT of its own: each site runs it at its case file's DT";


// The points and DT of a motion in the program's layout, as the suite takes them.
void takeProgramLayout(const suite::MotionShape& shape, StudyMotion& motion) {
  if (!shape.converterHeader) {
    motion.pointCount = suite::programLayoutPointCount(shape.dataLines);
    motion.plainDataLines = shape.dataLines;
    motion.DTFrom = suite::DTSource::CaseFile;
    motion.notes.push_back(kCaseDTNote);
    return;
  }
  // The suite's rule: a header that disagrees with the data, or a record longer than the program
  // reads, is refused rather than run cut.
  const suite::ConverterHeader header = suite::checkedConverterHeader(shape);
  motion.record = suite::motionRecordOf(header);
  motion.pointCount = header.pointCount;
  motion.DT = header.DT;
  motion.DTFrom = suite::DTSource::ConverterHeader;
}

// Any other layout: what terraquake-convert writes for it with the suite's options, made here by
// the records library's reader and preparation. Throws the converter's refusal.
std::string convertedText(const std::string& path, const std::string& text,
                          suite::MotionFormat format, const suite::SuiteOptions& options,
                          StudyMotion& motion) {
  if (format == suite::MotionFormat::OneColumn && (options.resampleDT || options.window)) {
    // Resampled or windowed, a column of accelerations alone would differ with each site's DT.
    throw textio::Refusal("a column of accelerations alone takes each site's DT: to resample it or "
                          "keep its strong motion, convert it first with terraquake-convert --dt");
  }
  records::ReadOptions read;
  for (const records::Units units : {records::Units::G, records::Units::MetresPerSecondSquared,
                                     records::Units::CentimetresPerSecondSquared}) {
    if (options.units == records::unitsName(units)) read.units = units;
  }
  // Accelerations alone: each site's case DT is theirs, and the samples do not depend on it.
  if (format == suite::MotionFormat::OneColumn) read.DT = 1.0f;
  std::string warnings;
  const records::Record source = records::readRecord(text, path, read, "", warnings);
  records::Preparation preparation;
  preparation.capacity = textio::kCapacity;
  if (options.window) preparation.cut = records::Cut::StrongMotion;
  if (options.resampleDT) {
    // Sampled again only when that lengthens its DT, as the suite asks the converter.
    std::string ownWarnings;
    const float own = records::readRecord(text, path, {}, "", ownWarnings).DT;
    if (!(own < *options.resampleDT)) {
      motion.notes.push_back("its DT of " + textio::shortNumber(static_cast<double>(own)) +
                             " s is not shorter than --resample " +
                             textio::shortNumber(static_cast<double>(*options.resampleDT)) +
                             " s: converted at its own DT");
    } else {
      preparation.resampleDT = *options.resampleDT;
    }
  }
  const records::ProgramRecord prepared = records::prepareForProgram(source, path, preparation);
  const auto record = std::make_unique<convert::SourceRecord>();
  record->pointCount = static_cast<int32_t>(prepared.samples.size());
  record->DT = prepared.DT;
  std::copy(prepared.samples.begin(), prepared.samples.end(), record->samples.begin());
  std::string error;
  if (!convert::checkSamplesFit(*record, error)) throw textio::Refusal(error);
  std::string_view rest = warnings;
  std::string_view line;
  while (textio::nextLine(rest, line)) {
    if (!line.empty()) motion.notes.emplace_back(line);
  }
  std::string layout;
  convert::formatAccelerogram(*record, records::formatHeaderLine(prepared.header), layout);
  return layout;
}

// The points and DT of a converted motion's header line, as the suite takes them.
void takeConverted(const std::string& layout, suite::MotionFormat format, StudyMotion& motion) {
  suite::ConverterHeader header;
  if (!suite::readConverterHeader(layout, header)) {
    throw textio::Refusal("conversion: its header line does not read back");
  }
  motion.record = suite::motionRecordOf(header);
  // The suite's rule and words for a record the program would see only the start of.
  const std::string refused = suite::tooManyPointsReason(header.pointCount, header.DT);
  if (!refused.empty()) throw textio::Refusal("converted, " + refused);
  motion.pointCount = header.pointCount;
  if (format == suite::MotionFormat::OneColumn) {
    motion.DTFrom = suite::DTSource::CaseFile;
    motion.notes.push_back(kCaseDTNote);
  } else {
    motion.DT = header.DT;
    motion.DTFrom = suite::DTSource::Record;
  }
}

}  // namespace

StudyMotion loadMotion(const std::string& path, const suite::SuiteOptions& options,
                       const std::string& scratch) {
  StudyMotion motion;
  motion.name = path;
  std::string text;
  std::string reason;
  if (!platform::readRegularFile(path, suite::kMaxMotionBytes, text, reason)) {
    motion.failure = "the motion file " + path + " " + reason;
    return motion;
  }
  const suite::MotionShape shape = suite::classifyMotion(path, text);
  std::string layout;
  try {
    if (shape.format == suite::MotionFormat::ProgramLayout) {
      takeProgramLayout(shape, motion);
      layout = std::move(text);
    } else {
      try {
        // The converter is given the motion by its absolute name, as the suite gives it.
        std::error_code status;
        const std::string absolute = fs::absolute(path, status).string();
        layout = convertedText(status ? path : absolute, text, shape.format, options, motion);
      } catch (const textio::Refusal& refusal) {
        // As the suite reports a conversion the converter refused.
        throw textio::Refusal("conversion, exit status 1: " + std::string(refusal.reportText()));
      }
      takeConverted(layout, shape.format, motion);
    }
  } catch (const textio::Refusal& refusal) {
    motion.failure = refusal.message();
    return motion;
  }

  // The samples as the program reads its accelerogram file.
  std::error_code status;
  fs::create_directories(scratch, status);
  const std::string file = (fs::path(scratch) / kRunMotionName).string();
  if (status || !platform::writeTextFile(file, layout, reason)) {
    motion.failure = "cannot write " + file + ": " + (status ? status.message() : reason);
    return motion;
  }
  try {
    cases::MotionSettings settings;
    settings.accelerogramFile = textio::FileName::from(kRunMotionName);
    settings.pointCount = motion.pointCount;
    motion.accelerogram = std::make_unique<excitation::Accelerogram>(
        excitation::readAccelerogramIn(scratch, settings));
  } catch (...) {
    motion.readFailure = runFailure(std::current_exception());
  }
  return motion;
}

void makeRunCase(const suite::SuiteCase& siteCase, const StudyMotion& motion,
                 std::optional<float> cycleRatio, RunCase& run, cases::AnalysisCase& analysisCase) {
  analysisCase = siteCase.analysisCase;
  run.notes.clear();
  cases::MotionSettings& settings = analysisCase.motion;
  run.motion = suite::RunMotion{};
  run.motion.pointCount = motion.pointCount;
  run.motion.cycleRatio = cycleRatio;
  run.DTFrom = motion.DTFrom;
  if (motion.DT) {
    // The case file holds the DT with five decimals, and the run reads it from there.
    float held = 0.0f;
    if (suite::roundedInCaseFile(*motion.DT, held)) {
      run.notes.push_back("DT " + textio::shortNumber(static_cast<double>(*motion.DT)) +
                          " s is held in the case file (F8.5) as " +
                          textio::shortNumber(static_cast<double>(held)) + " s, which the run uses");
    }
    run.motion.DT = *motion.DT;
    settings.DT = held;
  }
  run.DT = settings.DT;
  settings.pointCount = motion.pointCount;
  if (cycleRatio) settings.cycleRatio = *cycleRatio;
  settings.accelerogramFile = textio::FileName::from(kRunMotionName);
  analysisCase.caseFileName = textio::FileName::from(kRunCaseName);
}

struct ExcitationCache::Entry {
  std::size_t motion = 0;
  cases::MotionSettings settings;
  cases::SpectrumRange range;
  std::once_flag computed;
  std::string failure;
  std::unique_ptr<run::MotionAnalysis> analysis;
};

ExcitationCache::ExcitationCache(const std::vector<StudyMotion>& motions, int32_t spectrumThreads)
    : motions_(motions), spectrumThreads_(spectrumThreads) {}
ExcitationCache::~ExcitationCache() = default;

const run::MotionAnalysis* ExcitationCache::find(std::size_t index,
                                                 const cases::AnalysisCase& analysisCase,
                                                 std::string& failure) {
  const cases::MotionSettings& settings = analysisCase.motion;
  const cases::SpectrumRange& range = analysisCase.spectrumRange;
  // Settings are the same when their values are the same bits.
  const auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  Entry* entry = nullptr;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const std::unique_ptr<Entry>& e : entries_) {
      if (e->motion == index && e->settings.pointCount == settings.pointCount &&
          same(e->settings.DT, settings.DT) && same(e->settings.amax, settings.amax) &&
          same(e->settings.cycleRatio, settings.cycleRatio) && same(e->range.Tmin, range.Tmin) &&
          same(e->range.Tmax, range.Tmax) && same(e->range.Tstep, range.Tstep)) {
        entry = e.get();
        break;
      }
    }
    if (entry == nullptr) {
      entries_.push_back(std::make_unique<Entry>());
      entry = entries_.back().get();
      entry->motion = index;
      entry->settings = settings;
      entry->range = range;
    }
  }
  std::call_once(entry->computed, [&] {
    try {
      // In the program's order: the case's motion settings and grid, then the accelerogram.
      excitation::checkExcitationInputs(entry->settings, entry->range);
      const StudyMotion& motion = motions_[index];
      if (!motion.readFailure.empty()) {
        entry->failure = motion.readFailure;
        return;
      }
      excitation::FastSpectrumOptions options;
      options.threads = spectrumThreads_;
      entry->analysis = run::analyseMotion(excitation::recordSamples(*motion.accelerogram),
                                           entry->settings, entry->range, options);
    } catch (...) {
      entry->failure = runFailure(std::current_exception());
    }
  });
  if (!entry->failure.empty()) {
    failure = entry->failure;
    return nullptr;
  }
  return entry->analysis.get();
}

void analyseRun(const run::MotionAnalysis& motion, RunNumbers& numbers) {
  run::Analysis analysis = run::analyse(numbers.runCase, motion);
  numbers.results = std::move(analysis.results);
  numbers.results->names.resultsFileName = textio::FileName::from(kResultsName);
  numbers.results->names.spectraFileName = textio::FileName::from(kSpectraName);
  numbers.warnings = analysis.warnings.all();
}

// Each value line, its value as the results file shows it (N as the count it is).
void formatValueLines(const RunNumbers& numbers, std::string& out) {
  const reports::RunResults& results = *numbers.results;
  for (const reports::ValueLine& line : reports::kValueLines) {
    const std::array<textio::Value, 2> values = {
        textio::Value(line.label), line.kind == reports::ValueKind::Count
                                       ? textio::Value(results.confirmed.N)
                                       : textio::Value(reports::resultsValue(results, line.value))};
    textio::formatRecords(line.layout(), values, out);
  }
}

// The rows as the spectra file's writer takes them from the run's results.
void formatSpectraFile(const RunNumbers& numbers, std::string& out) {
  const reports::RunResults& results = *numbers.results;
  const std::array<textio::Value, 1> heading = {textio::Value(reports::kSpectraHeading)};
  textio::formatRecords(reports::kSpectraHeadingRecord, heading, out);
  const site::SurfaceSpectrum& surface = results.surface;
  for (int32_t j = 0; j < surface.count && j < excitation::kMaxPeriods; ++j) {
    const std::size_t k = static_cast<std::size_t>(j);
    const site::SurfaceSpectrumRow& row = surface.rows[k];
    const std::array<textio::Value, 5> values = {
        textio::Value(surface.periods[k]), textio::Value(results.excitation.psaBedrock[k]),
        textio::Value(row.psaSurface), textio::Value(row.Asa), textio::Value(row.AsaStar)};
    textio::formatRecords(reports::kSpectraRow, values, out);
  }
}

bool writeRunReports(const std::string& folder, const RunNumbers& numbers, std::string& error) {
  try {
    std::string shown;
    textio::RunChannels channels("", shown);
    channels.setFileFolder(folder);
    reports::writeResultsFile(channels, *numbers.results);
    reports::writeSpectraFile(channels, *numbers.results);
    channels.closeAll();
  } catch (...) {
    error = runFailure(std::current_exception());
    return false;
  }
  return true;
}

std::string runFailure(const std::exception_ptr& fault) {
  try {
    std::rethrow_exception(fault);
  } catch (const textio::RunFailure& failure) {
    return std::string(failure.reportText());
  } catch (const std::exception& other) {
    return other.what();
  }
}

}  // namespace terraquake::study
