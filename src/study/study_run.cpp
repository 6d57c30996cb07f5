#include "study/study_run.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "case/case_file.h"
#include "classify/site_class.h"
#include "classify/site_report.h"
#include "platform/platform.h"
#include "randomise/toro.h"
#include "scaling/scaling.h"
#include "site/site_response.h"
#include "study/sites_table.h"
#include "study/study_engine.h"
#include "study/study_files.h"
#include "suite/child_process.h"
#include "suite/motion_run.h"
#include "suite/mean_spectra.h"
#include "suite/run_summary.h"
#include "suite/spectra_statistics.h"
#include "suite/suite_case.h"
#include "suite/suite_formats.h"
#include "suite/suite_run.h"
#include "suite/suite_scaling.h"
#include "textio/channels.h"
#include "textio/line_reader.h"
#include "textio/run_error.h"

namespace terraquake::study {
namespace {

// A motion in the program's layout without a header, longer than the program reads, is refused at
// each site in the suite's words, its seconds at the site's DT; "" for one that runs.
std::string tooLongReason(const StudyMotion& motion, const suite::SuiteCase& siteCase) {
  if (!motion.plainDataLines) return {};
  return suite::plainLayoutTooLongReason(*motion.plainDataLines, siteCase.analysisCase.motion.DT);
}

namespace fs = std::filesystem;

constexpr std::size_t kMaxTableBytes = std::size_t{256} << 20;
constexpr const char* kSiteCaseName = "site.case";
constexpr const char* kCasesFolder = "cases";
constexpr const char* kRunsFolder = "runs";
constexpr const char* kProgramFailure = "exit status 1: ";

// The sites' and the runs' folders and the realisations' cases are numbered in four digits.
std::string fourDigits(std::size_t number) {
  std::string text = std::to_string(number);
  text.insert(0, text.size() < 4 ? 4 - text.size() : 0, '0');
  return text;
}

// A run folder's name: the suite's for the motion, after the realisation's number when there is
// one ("r0003-0001-kobe").
std::string runFolderName(std::size_t motion, const std::string& name, int32_t realisation) {
  const std::string folder = suite::runFolderName(motion, name);
  if (realisation == 0) return folder;
  return "r" + fourDigits(static_cast<std::size_t>(realisation)) + "-" + folder;
}

std::string readInput(const std::string& path, const char* what) {
  std::string text;
  std::string reason;
  if (!platform::readRegularFile(path, kMaxTableBytes, text, reason)) {
    throw textio::Refusal(std::string("the ") + what + " " + path + " " + reason);
  }
  return text;
}

// A number as JSON and the sites table write it: the fewest digits that give the double back.
std::string shortest(double value) {
  std::array<char, 32> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
  return std::string(text.data(), result.ptr);
}

// Whole thousandths as a number with three decimals.
std::string thousandthsText(int64_t value) {
  const bool negative = value < 0;
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string decimals = std::to_string(magnitude % 1000);
  decimals.insert(0, 3 - decimals.size(), '0');
  return (negative ? "-" : "") + std::to_string(magnitude / 1000) + "." + decimals;
}

std::string printed(const char* format, double value) {
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), format, value);
  return text.data();
}

// One motion of a scaled study on one grid: its factor and the amax its runs take, or why none.
struct ScaledMotion {
  std::string failure;                // no run of it can go on this grid; empty: none
  std::optional<double> factor;       // the factor on its own peak
  float amax = 0.0f;                  // factor x its own peak
  float held = 0.0f;                  // amax as the case file holds it, which the run uses
  std::string note;                   // the amax held otherwise than computed
};

// The scaling of the study's motions on one grid: the target on it, the factors and the codes'
// check, or the refusal of the target there.
struct GridScaling {
  std::string refusal;
  scaling::Target target;
  scaling::Scaled scaled;
  bool scaledAny = false;  // some motion has a factor: scaling.csv is written
  std::vector<ScaledMotion> motions;
};

// The factors depend on the case only through its grid, its DT (for a motion without its own)
// and the peak and cycle ratio its excitation checks take: sites that share those share them,
// computed the first time a site asks. Safe to call from many threads.
class ScalingCache {
 public:
  ScalingCache(const suite::ScalingSetup& setup, const std::vector<StudyMotion>& motions,
               std::string motionsFolder, std::optional<float> cycleRatio)
      : setup_(setup), motions_(motions), folder_(std::move(motionsFolder)),
        cycleRatio_(cycleRatio) {}

  const GridScaling& find(const suite::SuiteCase& siteCase) {
    const cases::AnalysisCase& c = siteCase.analysisCase;
    const std::array<float, 6> key = {c.motion.DT,         c.motion.amax,
                                      c.motion.cycleRatio, c.spectrumRange.Tmin,
                                      c.spectrumRange.Tmax, c.spectrumRange.Tstep};
    Entry* entry = nullptr;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      for (const std::unique_ptr<Entry>& e : entries_) {
        if (std::memcmp(e->key.data(), key.data(), sizeof key) == 0) entry = e.get();
      }
      if (entry == nullptr) {
        entry = entries_.emplace_back(std::make_unique<Entry>()).get();
        entry->key = key;
      }
    }
    std::call_once(entry->computed, [&] { compute(siteCase, entry->grid); });
    return entry->grid;
  }

 private:
  struct Entry {
    std::array<float, 6> key{};
    std::once_flag computed;
    GridScaling grid;
  };

  // As the suite scales its ready runs: each motion's bedrock spectrum at its own peak at the DT
  // its run holds, the factors, and each run's amax from them.
  void compute(const suite::SuiteCase& siteCase, GridScaling& grid) const {
    try {
      grid.target = suite::scalingTarget(setup_.design,
                                         suite::gridPeriods(siteCase.analysisCase.spectrumRange),
                                         setup_.target.T1, setup_.target.T2);
    } catch (const textio::Refusal& refusal) {
      grid.refusal = refusal.message();
      return;
    }
    const std::vector<int32_t> inRange =
        scaling::periodsInRange(grid.target.periods, grid.target.T1, grid.target.T2);
    grid.motions.resize(motions_.size());
    std::vector<std::size_t> members;
    std::vector<scaling::Motion> spectra;
    const auto run = std::make_unique<RunCase>();
    const auto runCase = std::make_unique<cases::AnalysisCase>();
    for (std::size_t m = 0; m < motions_.size(); ++m) {
      if (!motions_[m].failure.empty()) continue;  // its rows fail with it
      if (!tooLongReason(motions_[m], siteCase).empty()) continue;  // so do these
      makeRunCase(siteCase, motions_[m], cycleRatio_, *run, *runCase);
      scaling::Motion motion;
      std::string error;
      if (!suite::bedrockSpectrumAtOwnPeak((fs::path(folder_) / fourDigits(m + 1)).string(),
                                           motions_[m].pointCount, run->DT,
                                           siteCase.analysisCase, motion, error)) {
        grid.motions[m].failure = "its bedrock spectrum for the scaling: " + error;
        continue;
      }
      if (!(scaling::fitFactor(motion.psa, grid.target.Sa, inRange) > 0.0)) {
        grid.motions[m].failure =
            "no scale factor fits it: its bedrock spectrum is 0 at a period of the range";
        continue;
      }
      members.push_back(m);
      spectra.push_back(std::move(motion));
    }
    if (members.empty()) return;
    grid.scaled = scaling::scaleSuite(grid.target, spectra, setup_.raise);
    grid.scaledAny = true;
    for (std::size_t k = 0; k < members.size(); ++k) {
      ScaledMotion& scaled = grid.motions[members[k]];
      const double factor = grid.scaled.factors[k];
      scaled.factor = factor;
      scaled.amax = static_cast<float>(factor * spectra[k].peak);
      const std::string notation(cases::kMaximumAcceleration.values.notation());
      if (!suite::amaxInCaseFile(scaled.amax, scaled.held) || !(scaled.held > 0.0f)) {
        scaled.failure = "scaled by " + printed("%.6g", factor) + ", its amax of " +
                         printed("%.6g", static_cast<double>(scaled.amax)) +
                         " g does not fit the case file's amax field (" + notation + ")";
        continue;
      }
      if (scaled.held != scaled.amax) {
        scaled.note = "scaled by " + printed("%.6g", factor) + " to amax " +
                      printed("%.6g", static_cast<double>(scaled.amax)) +
                      " g, held in the case file (" + notation + ") as " +
                      printed("%.4f", static_cast<double>(scaled.held)) +
                      " g, which the run uses";
      }
      if (suite::factorOutsideLimits(factor)) {
        std::fprintf(stderr,
                     "terraquake-study: %s: warning: its scale factor %s is outside %g to %g: so "
                     "scaled, the record no longer resembles a motion of the target's size\n",
                     motions_[members[k]].name.c_str(), printed("%.6g", factor).c_str(),
                     scaling::kLowestFactor, scaling::kHighestFactor);
      }
    }
  }

  const suite::ScalingSetup& setup_;
  const std::vector<StudyMotion>& motions_;
  std::string folder_;
  std::optional<float> cycleRatio_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Entry>> entries_;
};

// The settings every site shares.
struct StudySettings {
  const StudyOptions& options;
  const std::string& outDir;
  const std::vector<Site>& sites;
  SitesForm form;
  const suite::SuiteCase* templateCase;  // with --template
  const std::vector<StudyMotion>& motions;
  ExcitationCache& cache;
  std::optional<randomise::ToroParameters> toro;
  const std::optional<suite::ScalingSetup>& scaling;  // --scale-to: the target's T1 and T2
  ScalingCache* scalingCache;                         // with --scale-to
};

// How a site's turn ended.
enum class SiteEnd {
  Interrupted,  // a stop signal came first: no folder
  NotRun,       // its case could not be had or its files written: no folder, every run failed
  Written,      // its folder is in place
};

// What one site gives the study.
struct SiteResult {
  SiteEnd end = SiteEnd::Interrupted;
  SitesRow row;
  int32_t runs = 0;
  int32_t completed = 0;
  int32_t warned = 0;  // ran to their end with a warning about their results
  int32_t failed = 0;
  std::set<std::string> notes;
};

// Reads a case file this study wrote, or the site's own, with the program's reader.
bool readCase(const std::string& path, suite::SuiteCase& siteCase, std::string& error) {
  return suite::readCaseFile(path, siteCase, error);
}

// Writes `analysisCase` as the program saves a case, under `name` in `folder`.
bool saveCase(const std::string& folder, const char* name, cases::AnalysisCase& analysisCase,
              std::string& error) {
  try {
    std::string shown;
    textio::RunChannels channels("", shown);
    channels.setFileFolder(folder);
    analysisCase.caseFileName = textio::FileName::from(name);
    cases::saveCaseFile(channels, analysisCase);
    channels.closeAll();
  } catch (...) {
    error = runFailure(std::current_exception());
    return false;
  }
  return true;
}

// The site's case: its own file, or the template with its layers, saved and read back.
bool siteCase(const Site& site, const StudySettings& study, const std::string& folder,
              suite::SuiteCase& out, std::string& error) {
  if (study.form == SitesForm::WithCases) {
    if (!readCase(site.casePath, out, error)) {
      error = "cannot read the case " + site.casePath + ": " + error;
      return false;
    }
    return platform::writeTextFile((fs::path(folder) / kSiteCaseName).string(), out.text, error);
  }
  auto made = std::make_unique<cases::AnalysisCase>(study.templateCase->analysisCase);
  made->layerCount = static_cast<int32_t>(site.layers.size());
  std::copy(site.layers.begin(), site.layers.end(), made->layers.begin());
  // Each row's velocity as the program derives it from a blow count when the case is typed in.
  try {
    for (int32_t row = 1; row <= made->layerCount; ++row) cases::deriveVelocity(*made, row);
  } catch (...) {
    error = runFailure(std::current_exception());
    return false;
  }
  if (!saveCase(folder, kSiteCaseName, *made, error)) return false;
  if (!readCase((fs::path(folder) / kSiteCaseName).string(), out, error)) {
    error = "its case from the template and its layers: " + error;
    return false;
  }
  return true;
}

// Realisation `r` (from 1) of the site's case, saved in cases/ and read back.
bool realisationCase(const Site& site, std::size_t siteIndex, const suite::SuiteCase& median,
                     int32_t r, const StudySettings& study, const std::string& folder,
                     suite::SuiteCase& out, std::string& error) {
  const cases::AnalysisCase& base = median.analysisCase;
  std::vector<randomise::Layer> layers;
  for (int32_t i = 0; i < base.layerCount; ++i) {
    const cases::SoilLayer& row = base.layers[static_cast<std::size_t>(i)];
    const bool bedrock = i == base.layerCount - 1;
    layers.push_back({bedrock ? 0.0 : static_cast<double>(row.H), static_cast<double>(row.Vs)});
  }
  randomise::Options options;
  options.layering = study.options.layering;
  const std::vector<randomise::Layer> drawn =
      randomise::realise(layers, *study.toro, study.options.seed, siteIndex,
                         static_cast<uint64_t>(r - 1), options, cases::kMaxLayers - 1);
  auto made = std::make_unique<cases::AnalysisCase>(base);
  const cases::SoilLayer bedrock = base.layers[static_cast<std::size_t>(base.layerCount - 1)];
  made->layerCount = static_cast<int32_t>(drawn.size());
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    cases::SoilLayer& row = made->layers[i];
    const bool last = i + 1 == drawn.size();
    if (last) {
      row = bedrock;
    } else if (study.options.layering == randomise::Layering::Randomised) {
      row = cases::SoilLayer{};
      row.soilType = 'X';
    }
    // The velocity is the realisation's: no blow count to derive another from.
    row.Nspt = 0;
    row.H = last ? 0.0f : static_cast<float>(drawn[i].H);
    row.Vs = static_cast<float>(drawn[i].Vs);
  }
  const std::string cases = (fs::path(folder) / kCasesFolder).string();
  std::error_code status;
  fs::create_directories(cases, status);
  const std::string name = fourDigits(static_cast<std::size_t>(r)) + ".case";
  if (!saveCase(cases, name.c_str(), *made, error)) return false;
  if (!readCase((fs::path(cases) / name).string(), out, error)) {
    error = "the case of realisation " + std::to_string(r) + " of " + site.name + ": " + error;
    return false;
  }
  return true;
}

void failRow(suite::SummaryRow& row, const std::string& reason) {
  row.outcome = {suite::MotionStatus::Failed, reason};
}

// The medians of the completed runs' figures, in whole thousandths.
std::string medianOf(const std::vector<suite::SummaryRow>& rows,
                     const suite::Figure suite::RunFigures::*figure, bool count) {
  std::vector<int64_t> values;
  for (const suite::SummaryRow& row : rows) {
    const suite::Figure& f = row.figures.*figure;
    if (row.outcome.status != suite::MotionStatus::Completed || !f.known) continue;
    values.push_back(count ? int64_t{f.count} * 1000
                           : std::llround(static_cast<double>(f.real) * 1000.0));
  }
  if (values.empty()) return {};
  return thousandthsText(suite::columnStatistics(values).median);
}

// One site, whole: written into its partial folder, then renamed into place.
SiteResult runSite(std::size_t siteIndex, const StudySettings& study, RunNumbers& numbers) {
  const Site& site = study.sites[siteIndex];
  SiteResult result;
  result.row.index = static_cast<int32_t>(siteIndex);
  result.row[SitesCell::Site] = site.name;
  result.row[SitesCell::Lon] = shortest(site.lon);
  result.row[SitesCell::Lat] = shortest(site.lat);
  const fs::path finalFolder = fs::path(study.outDir) / kSitesFolderName / site.name;
  const std::string folder = finalFolder.string() + kPartialSuffix;
  std::error_code status;
  fs::remove_all(folder, status);
  fs::create_directories(folder, status);
  std::string error;
  const auto cannotRun = [&](const std::string& why) {
    fs::remove_all(folder, status);
    result.end = SiteEnd::NotRun;
    // Every run of the site fails with it.
    result.runs = static_cast<int32_t>(study.motions.size()) *
                  std::max(study.options.realisations, 1);
    result.failed = result.runs;
    result.row[SitesCell::Runs] = std::to_string(result.runs);
    result.row[SitesCell::Completed] = "0";
    result.row[SitesCell::Status] = "failed: " + why;
    return result;
  };
  if (status) return cannotRun("cannot make " + folder + ": " + status.message());

  const auto median = std::make_unique<suite::SuiteCase>();
  if (!siteCase(site, study, folder, *median, error)) return cannotRun(error);
  const classify::SiteClassification classes = classify::classifySite(median->analysisCase);
  const std::string classesCsv =
      classify::siteCsv(classes, suite::caseVso(median->analysisCase));
  // The sites table repeats the first cells of site.csv's values: Vs30 and the three classes.
  std::string_view rest = classesCsv;
  std::string_view line;
  std::vector<std::string> cells;
  if (textio::nextLine(rest, line) && textio::nextLine(rest, line) &&
      splitCsvRecord(line, cells, error) && cells.size() > 3) {
    result.row[SitesCell::Vs30] = cells[0];
    result.row[SitesCell::Ec8] = cells[1];
    result.row[SitesCell::Asce716] = cells[2];
    result.row[SitesCell::Asce722] = cells[3];
  }
  if (!platform::writeTextFile((fs::path(folder) / classify::kSiteFileName).string(), classesCsv,
                               error)) {
    return cannotRun("cannot write its " + std::string(classify::kSiteFileName) + ": " + error);
  }

  std::optional<codes::DesignSpectrum> codeSpectrum;
  try {
    // Its warning names the site.
    const std::string program = "terraquake-study: " + site.name;
    codeSpectrum = suite::siteCodeSpectrum(study.options.suite, study.scaling, classes,
                                           program.c_str());
  } catch (const textio::Refusal& refusal) {
    return cannotRun(refusal.message());
  }
  const GridScaling* grid = nullptr;
  if (study.scalingCache != nullptr) {
    grid = &study.scalingCache->find(*median);
    if (!grid->refusal.empty()) return cannotRun(grid->refusal);
  }

  const StudyOptions& options = study.options;
  const float cycleRatio =
      options.suite.cycleRatio.value_or(median->analysisCase.motion.cycleRatio);
  std::vector<suite::SummaryRow> rows;
  suite::SuiteSpectra spectra;
  const auto profile = std::make_unique<suite::SuiteCase>();
  const auto run = std::make_unique<RunCase>();
  std::string text;
  for (int32_t r = options.realisations > 0 ? 1 : 0; r <= options.realisations; ++r) {
    const suite::SuiteCase* runSiteCase = median.get();
    std::string profileFailure;
    if (r > 0) {
      if (realisationCase(site, siteIndex, *median, r, study, folder, *profile, error)) {
        runSiteCase = profile.get();
      } else {
        profileFailure = error;
      }
    }
    for (std::size_t m = 0; m < study.motions.size(); ++m) {
      if (suite::stopSignal() != platform::StopSignal::None) {
        fs::remove_all(folder, status);
        return result;
      }
      const StudyMotion& motion = study.motions[m];
      suite::SummaryRow& row = rows.emplace_back();
      row.motion = r > 0 ? motion.name + " (realisation " + std::to_string(r) + ")" : motion.name;
      row.record = motion.record;
      if (!motion.failure.empty()) {
        failRow(row, motion.failure);
        continue;
      }
      if (const std::string refused = tooLongReason(motion, *median); !refused.empty()) {
        failRow(row, refused);
        continue;
      }
      if (!profileFailure.empty()) {
        failRow(row, profileFailure);
        continue;
      }
      makeRunCase(*runSiteCase, motion, options.suite.cycleRatio, *run, numbers.runCase);
      for (const std::string& note : run->notes) result.notes.insert(motion.name + ": " + note);
      row.prepared = true;
      row.pointCount = motion.pointCount;
      row.DT = run->DT;
      row.DTFrom = run->DTFrom;
      if (grid != nullptr) {
        const ScaledMotion& scaled = grid->motions[m];
        row.scaleFactor = scaled.factor;
        if (!scaled.failure.empty()) {
          failRow(row, scaled.failure);
          continue;
        }
        run->motion.amax = scaled.amax;
        numbers.runCase.motion.amax = scaled.held;
        if (!scaled.note.empty()) result.notes.insert(motion.name + ": " + scaled.note);
      }
      std::string failure;
      const run::MotionAnalysis* excitation = study.cache.find(m, numbers.runCase, failure);
      if (excitation == nullptr) {
        failRow(row, kProgramFailure + failure);
        continue;
      }
      try {
        analyseRun(*excitation, numbers);
      } catch (...) {
        failRow(row, kProgramFailure + runFailure(std::current_exception()));
        continue;
      }
      for (const std::string& warning : numbers.warnings) {
        result.notes.insert(motion.name + ": " + warning);
      }
      if (options.reports == Reports::Kept) {
        const std::string runFolder =
            (fs::path(folder) / kRunsFolder / runFolderName(m, motion.name, r)).string();
        fs::create_directories(runFolder, status);
        if (status || !suite::writeRunCase(*runSiteCase, runFolder, run->motion, error) ||
            !writeRunReports(runFolder, numbers, error)) {
          failRow(row, "cannot keep its reports: " + (status ? status.message() : error));
          continue;
        }
      }
      text.clear();
      formatValueLines(numbers, text);
      if (!suite::readRunFigures(text, row.figures, error)) {
        failRow(row, error);
        continue;
      }
      row.figuresRead = true;
      // Completed, or warned of as the suite tells the program's warnings about its results.
      const std::string profileCause = suite::profileCause(runSiteCase->analysisCase);
      row.outcome = {suite::MotionStatus::Completed, {}};
      if (!suite::figuresFinite(row.figures)) {
        row.outcome = {suite::MotionStatus::Warned,
                       suite::nonFiniteCause(row.figures, cycleRatio, profileCause)};
      } else {
        std::string errors;
        for (const std::string& warning : numbers.warnings) errors += textio::warningLine(warning);
        std::string reason;
        for (const std::string& warning : suite::resultWarnings(errors)) {
          reason += (reason.empty() ? "" : "; ") + warning;
        }
        if (!reason.empty()) row.outcome = {suite::MotionStatus::Warned, reason};
      }
      const bool wanted = row.outcome.status == suite::MotionStatus::Completed ||
                          (row.outcome.status == suite::MotionStatus::Warned &&
                           options.suite.includeWarned);
      if (!wanted) continue;
      text.clear();
      formatSpectraFile(numbers, text);
      std::string reason;
      suite::SpectraFault fault = suite::SpectraFault::None;
      if (!suite::addSpectraFile(text, spectra, reason, fault)) {
        if (fault != suite::SpectraFault::NonFinite) {
          failRow(row, "left out of the statistics: " + reason);
        } else if (row.outcome.status != suite::MotionStatus::Warned) {
          row.outcome = {suite::MotionStatus::Warned,
                         suite::nonFiniteCause(row.figures, cycleRatio, profileCause)};
        }
      }
    }
  }

  // The suite's files of the site.
  const suite::ScaleColumn scale =
      grid != nullptr ? suite::ScaleColumn::With : suite::ScaleColumn::Without;
  std::string summary;
  suite::formatSummaryHeading(summary, scale);
  for (const suite::SummaryRow& row : rows) {
    suite::formatSummaryRow(row, summary, scale);
    ++result.runs;
    if (row.outcome.status == suite::MotionStatus::Completed) ++result.completed;
    if (row.outcome.status == suite::MotionStatus::Warned) ++result.warned;
  }
  result.failed = result.runs - result.completed - result.warned;
  bool written = platform::writeTextFile((fs::path(folder) / suite::kSummaryName).string(), summary,
                                      error);
  if (written && grid != nullptr && grid->scaledAny) {
    written = platform::writeTextFile((fs::path(folder) / suite::kScalingName).string(),
                                      suite::scalingCsv(grid->target, grid->scaled), error);
  }
  if (written && spectra.fileCount > 0) {
    std::string mean;
    suite::formatMeanSpectra(spectra, mean);
    std::string medianSpectra;
    suite::formatMedianSpectra(spectra, medianSpectra);
    std::string geomean;
    suite::formatGeomeanSpectra(spectra, geomean);
    // The code spectrum at the statistics' periods, when the site is compared with one.
    std::vector<float> codeValues;
    if (codeSpectrum) {
      for (const float T : spectra.periods) {
        codeValues.push_back(
            static_cast<float>(suite::spectrumValue(*codeSpectrum, static_cast<double>(T))));
      }
    }
    std::string statistics;
    suite::formatStatistics(spectra, statistics, codeSpectrum ? &codeValues : nullptr);
    written = platform::writeTextFile((fs::path(folder) / suite::kMeanSpectraName).string(), mean,
                                   error) &&
              platform::writeTextFile((fs::path(folder) / suite::kMedianSpectraName).string(),
                                   medianSpectra, error) &&
              platform::writeTextFile((fs::path(folder) / suite::kGeomeanSpectraName).string(),
                                   geomean, error) &&
              platform::writeTextFile((fs::path(folder) / suite::kStatisticsName).string(),
                                   statistics, error);
  }
  if (written) {
    fs::remove_all(finalFolder, status);
    fs::rename(folder, finalFolder, status);
    written = !status;
    if (status) error = status.message();
  }
  if (!written) return cannotRun("cannot write its files: " + error);

  result.end = SiteEnd::Written;
  using F = suite::RunFigures;
  result.row[SitesCell::Runs] = std::to_string(result.runs);
  result.row[SitesCell::Completed] = std::to_string(result.completed);
  result.row[SitesCell::MedianAa] = medianOf(rows, &F::Aa, false);
  result.row[SitesCell::MedianAv] = medianOf(rows, &F::Av, false);
  result.row[SitesCell::MedianTe] = medianOf(rows, &F::Te, false);
  result.row[SitesCell::MedianN] = medianOf(rows, &F::N, true);
  result.row[SitesCell::MedianTs] = medianOf(rows, &F::Ts, false);
  const std::string ofRuns = " of " + std::to_string(result.runs) + " runs";
  result.row[SitesCell::Status] =
      result.failed > 0   ? "failed: " + std::to_string(result.failed) + ofRuns
      : result.warned > 0 ? "warned: " + std::to_string(result.warned) + ofRuns
                          : std::string("completed");
  return result;
}

// The study's fingerprint: its tables and template as read, the motions as named and the options
// that shape its numbers; the same for every share of it.
std::string fingerprint(const StudyOptions& options, const std::vector<std::string>& inputs) {
  uint64_t digest = fnv1a("terraquake-study");
  for (const std::string& input : inputs) {
    digest = fnv1a(std::to_string(input.size()) + ":", digest);
    digest = fnv1a(input, digest);
  }
  for (const std::string& motion : options.suite.motions) digest = fnv1a(motion + "\n", digest);
  std::string settings = "units " + options.suite.units + "\n";
  if (options.suite.cycleRatio) settings += "ratio " + shortest(*options.suite.cycleRatio) + "\n";
  settings += "realisations " + std::to_string(options.realisations) + " seed " +
              std::to_string(options.seed) + " toro " + options.toroClass + " layering " +
              (options.layering == randomise::Layering::Randomised ? "randomised" : "kept") +
              " reports " + (options.reports == Reports::Kept ? "kept" : "dropped") + "\n";
  if (!options.suite.scaleTo.empty()) {
    settings += "scale-to " + options.suite.scaleTo + " " + shortest(options.suite.T1) + ":" +
                shortest(options.suite.T2) + (options.suite.raise ? " raise" : " no-raise") + "\n";
  }
  if (!options.suite.codeSpectrum.empty()) {
    settings += "code-spectrum " + options.suite.codeSpectrum + "\n";
  }
  digest = fnv1a(settings, digest);
  std::array<char, 17> hex{};
  std::snprintf(hex.data(), hex.size(), "%016llx", static_cast<unsigned long long>(digest));
  return hex.data();
}

// One worker per processor this process may run on.
int32_t defaultJobs() { return std::min(platform::availableProcessors(), int32_t{4096}); }

// The progress line: rewritten in place on a terminal, absent otherwise.
struct Progress {
  bool shown = platform::isTerminal(platform::kStandardError);

  void show(std::size_t done, std::size_t total, int32_t runs, int32_t failed) const {
    if (!shown) return;
    std::fprintf(stderr, "\rterraquake-study: %zu/%zu sites done, %d runs, %d failed\033[K", done,
                 total, runs, failed);
    std::fflush(stderr);
  }
  void clear() const {
    if (!shown) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
  }
};

// Whether `path` lies inside `folder` (or is it).
bool inside(const std::string& path, const fs::path& folder) {
  std::error_code status;
  const fs::path file = fs::weakly_canonical(fs::absolute(path, status), status);
  if (status) return false;
  const fs::path relative = file.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

// What the study reads before it runs: the sites, the template, and the texts that make up its
// fingerprint.
struct StudyInputs {
  std::vector<Site> sites;
  SitesForm form = SitesForm::WithCases;
  std::unique_ptr<suite::SuiteCase> templateCase;  // with --template
  std::vector<std::string> texts;                  // the tables, the template and the cases
  std::vector<std::string> paths;                  // every input file, the motions too
};

StudyInputs readInputs(const StudyOptions& options) {
  StudyInputs inputs;
  const std::string& tablePath = options.suite.caseFile;
  inputs.texts.push_back(readInput(tablePath, "sites table"));
  inputs.paths.push_back(tablePath);
  inputs.sites = readSitesTable(inputs.texts.back(), tablePath, inputs.form);
  if (inputs.form == SitesForm::WithLayers) {
    if (options.layersFile.empty()) {
      throw textio::Refusal("the sites table " + tablePath +
                            " has no case column: give the layers with --layers FILE and the "
                            "other values with --template CASE");
    }
    inputs.texts.push_back(readInput(options.layersFile, "layers table"));
    readLayersTable(inputs.texts.back(), options.layersFile, inputs.sites);
    inputs.texts.push_back(readInput(options.templateCase, "template case"));
    inputs.templateCase = std::make_unique<suite::SuiteCase>();
    std::string error;
    if (!suite::readCaseFile(options.templateCase, *inputs.templateCase, error)) {
      throw textio::Refusal("cannot read the template case: " + error);
    }
    inputs.paths.insert(inputs.paths.end(), {options.layersFile, options.templateCase});
  } else {
    if (!options.layersFile.empty()) {
      throw textio::Refusal("the sites table " + tablePath +
                            " names a case per site: --layers and --template are for a table "
                            "without one");
    }
    // A case's path is relative to the table. Each case is part of what the study is (one that
    // cannot be read fails its site).
    const fs::path tableFolder = fs::path(tablePath).parent_path();
    for (Site& site : inputs.sites) {
      if (fs::path(site.casePath).is_relative()) {
        site.casePath = (tableFolder / site.casePath).string();
      }
      std::string text;
      std::string reason;
      platform::readRegularFile(site.casePath, suite::kMaxCaseFileBytes, text, reason);
      inputs.texts.push_back(site.casePath + "\n" + text);
      inputs.paths.push_back(site.casePath);
    }
  }
  inputs.paths.insert(inputs.paths.end(), options.suite.motions.begin(),
                      options.suite.motions.end());
  return inputs;
}

// This process's share of `siteCount` sites: every N-th from the K-th.
std::vector<std::size_t> shareOf(std::size_t siteCount, const Shard& shard) {
  std::vector<std::size_t> share;
  for (std::size_t i = static_cast<std::size_t>(shard.index - 1); i < siteCount;
       i += static_cast<std::size_t>(shard.count)) {
    share.push_back(i);
  }
  return share;
}

// The output folder made the study's: refused when it holds an input, cleared of an earlier
// study's output, and marked with this share's sites.
void prepareOutput(const StudyOptions& options, const StudyInputs& inputs,
                   const std::vector<std::size_t>& share) {
  const std::string& outDir = options.suite.outDir;
  std::error_code status;
  const fs::path outFolder = fs::weakly_canonical(fs::absolute(outDir, status), status);
  for (const std::string& path : inputs.paths) {
    if (inside(path, outFolder)) {
      throw textio::Refusal("the output folder " + outDir + " holds the input " + path);
    }
  }
  std::string error;
  if (!prepareStudyFolder(outDir, error)) throw textio::Refusal(error);
  Marker marker;
  marker.study = fingerprint(options, inputs.texts);
  marker.shard = options.shard.index;
  marker.shardCount = options.shard.count;
  marker.siteCount = static_cast<int32_t>(inputs.sites.size());
  for (const std::size_t i : share) {
    SitesRow row;
    row.index = static_cast<int32_t>(i);
    row[SitesCell::Site] = inputs.sites[i].name;
    marker.sites.push_back(std::move(row));
  }
  if (!writeWhole((fs::path(outDir) / kMarkerName).string(), formatMarker(marker), error)) {
    throw textio::Refusal(error);
  }
}

// Where the motions' records are written for the program's reader.
fs::path motionsFolder(const StudyOptions& options) {
  return fs::path(options.suite.outDir) / ".motions.partial";
}

// Every motion read once, its notes and failure shown once.
std::vector<StudyMotion> loadMotions(const StudyOptions& options) {
  std::vector<StudyMotion> motions;
  const fs::path scratch = motionsFolder(options);
  for (std::size_t m = 0; m < options.suite.motions.size(); ++m) {
    motions.push_back(loadMotion(options.suite.motions[m], options.suite,
                                 (scratch / fourDigits(m + 1)).string()));
    const StudyMotion& motion = motions.back();
    for (const std::string& note : motion.notes) {
      std::fprintf(stderr, "terraquake-study: %s: note: %s\n", motion.name.c_str(), note.c_str());
    }
    if (!motion.failure.empty()) {
      std::fprintf(stderr, "terraquake-study: %s: %s\n", motion.name.c_str(),
                   motion.failure.c_str());
    }
  }
  // A scaled study reads each record again for its bedrock spectrum on each grid.
  if (options.suite.scaleTo.empty()) {
    std::error_code status;
    fs::remove_all(scratch, status);
  }
  return motions;
}

// The sites of the share, spread over the workers, with the progress line; until every site has
// been run or a stop signal has come.
std::vector<SiteResult> runSites(const StudySettings& study, const std::vector<std::size_t>& share) {
  std::vector<SiteResult> results(share.size());
  std::atomic<std::size_t> next{0};
  std::size_t done = 0;
  std::mutex doneMutex;
  std::condition_variable siteDone;
  std::atomic<int32_t> runs{0};
  std::atomic<int32_t> failed{0};
  const int32_t jobs =
      std::min<int32_t>(study.options.suite.jobs > 0 ? study.options.suite.jobs : defaultJobs(),
                        static_cast<int32_t>(std::max<std::size_t>(share.size(), 1)));
  // The progress line from before the first site, then after each site, and at least every tenth
  // of a second a look for a stop signal.
  const Progress progress;
  if (!share.empty()) progress.show(0, share.size(), 0, 0);
  std::vector<std::thread> workers;
  for (int32_t w = 0; w < jobs; ++w) {
    workers.emplace_back([&] {
      const auto numbers = std::make_unique<RunNumbers>();
      while (suite::stopSignal() == platform::StopSignal::None) {
        const std::size_t k = next++;
        if (k >= share.size()) break;
        results[k] = runSite(share[k], study, *numbers);
        runs += results[k].runs;
        failed += results[k].failed;
        {
          const std::lock_guard<std::mutex> lock(doneMutex);
          ++done;
        }
        siteDone.notify_one();
      }
      siteDone.notify_one();
    });
  }
  {
    std::unique_lock<std::mutex> lock(doneMutex);
    std::size_t shown = 0;
    while (done < share.size() && suite::stopSignal() == platform::StopSignal::None) {
      siteDone.wait_for(lock, std::chrono::milliseconds(100));
      if (done != shown) progress.show(done, share.size(), runs, failed);
      shown = done;
    }
  }
  for (std::thread& worker : workers) worker.join();
  progress.clear();
  return results;
}

// The sites' rows and the study's counts; the notes and the failures of sites that could not run
// shown once each. A site a stop signal came before is marked interrupted, all its runs with it.
StudyOutcome tally(const StudyOptions& options, const std::vector<Site>& sites,
                   const std::vector<std::size_t>& share, std::vector<SiteResult>& results,
                   std::vector<SitesRow>& rows) {
  StudyOutcome outcome;
  outcome.stopSignal = suite::stopSignal();
  outcome.sites = static_cast<int32_t>(share.size());
  const int32_t runsPerSite =
      static_cast<int32_t>(options.suite.motions.size()) * std::max(options.realisations, 1);
  for (std::size_t k = 0; k < share.size(); ++k) {
    SiteResult& result = results[k];
    const Site& site = sites[share[k]];
    for (const std::string& note : result.notes) {
      std::fprintf(stderr, "terraquake-study: %s: note: %s\n", site.name.c_str(), note.c_str());
    }
    if (result.end == SiteEnd::Interrupted) {
      result.row.index = static_cast<int32_t>(share[k]);
      result.row[SitesCell::Site] = site.name;
      result.row[SitesCell::Lon] = shortest(site.lon);
      result.row[SitesCell::Lat] = shortest(site.lat);
      result.row[SitesCell::Runs] = std::to_string(runsPerSite);
      result.row[SitesCell::Completed] = "0";
      result.row[SitesCell::Status] = kInterruptedStatus;
      outcome.interrupted += runsPerSite;
      outcome.runs += runsPerSite;
    } else {
      if (result.end == SiteEnd::NotRun) {
        std::fprintf(stderr, "terraquake-study: %s: %s\n", site.name.c_str(),
                     result.row[SitesCell::Status].c_str());
      }
      outcome.runs += result.runs;
      outcome.completed += result.completed;
      outcome.warned += result.warned;
      outcome.failed += result.failed;
    }
    rows.push_back(result.row);
  }
  return outcome;
}

}  // namespace

StudyOutcome runStudy(const StudyOptions& options) {
  const StudyInputs inputs = readInputs(options);
  // The target and the code spectrum are read before anything is removed.
  std::optional<suite::ScalingSetup> scalingSetup;
  if (!options.suite.scaleTo.empty()) {
    scalingSetup.emplace();
    std::string error;
    if (!suite::loadDesignSpectrum(options.suite.scaleTo, scalingSetup->design, error)) {
      throw textio::Refusal("--scale-to: " + error);
    }
    scalingSetup->target.T1 = options.suite.T1;
    scalingSetup->target.T2 = options.suite.T2;
    scalingSetup->raise = options.suite.raise ? scaling::Raise::ToMeet : scaling::Raise::No;
  }
  if (!options.suite.codeSpectrum.empty()) {
    codes::DesignSpectrum design;
    std::string error;
    if (!suite::loadDesignSpectrum(options.suite.codeSpectrum, design, error)) {
      throw textio::Refusal("--code-spectrum: " + error);
    }
  }
  const std::vector<std::size_t> share = shareOf(inputs.sites.size(), options.shard);
  // From before the folder is cleared, a stop signal ends the study with its tables.
  suite::catchStopSignals();
  platform::FileLock folderLock;
  std::string lockError;
  if (!lockStudyFolder(options.suite.outDir, folderLock, lockError)) {
    throw textio::Refusal(lockError);
  }
  prepareOutput(options, inputs, share);

  // The motions, when this share has a site to run them on; the sites; their tables.
  const std::vector<StudyMotion> motions =
      share.empty() ? std::vector<StudyMotion>{} : loadMotions(options);
  // The motions' spectra are computed side by side by the workers when there are several.
  ExcitationCache cache(motions, motions.size() > 1 ? 1 : 0);
  std::optional<ScalingCache> scalingCache;
  if (scalingSetup) {
    scalingCache.emplace(*scalingSetup, motions, motionsFolder(options).string(),
                         options.suite.cycleRatio);
  }
  const StudySettings study{options,
                            options.suite.outDir,
                            inputs.sites,
                            inputs.form,
                            inputs.templateCase.get(),
                            motions,
                            cache,
                            options.realisations > 0 ? randomise::toroParameters(options.toroClass)
                                                     : std::nullopt,
                            scalingSetup,
                            scalingCache ? &*scalingCache : nullptr};
  std::vector<SiteResult> results = runSites(study, share);
  std::error_code scratchStatus;
  fs::remove_all(motionsFolder(options), scratchStatus);
  std::vector<SitesRow> rows;
  const StudyOutcome outcome = tally(options, inputs.sites, share, results, rows);
  std::string error;
  const fs::path outDir(options.suite.outDir);
  if (!writeWhole((outDir / kSitesTableName).string(), formatSitesTable(rows), error) ||
      !writeWhole((outDir / kSitesLayerName).string(), formatSitesLayer(rows), error)) {
    throw textio::Refusal(error);
  }
  return outcome;
}

}  // namespace terraquake::study
