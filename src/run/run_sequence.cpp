#include "run/run_sequence.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "case/analysis_case.h"
#include "case/case_entry.h"
#include "case/case_file.h"
#include "excitation/accelerogram.h"
#include "excitation/excitation_analysis.h"
#include "reports/reports.h"
#include "site/site_response.h"

namespace terraquake::run {
namespace {

using textio::Channel;
using textio::Layout;

constexpr Layout kBanner = "/ / / ' *** Terraquake ***' / /";
constexpr Layout kInputModeQuestion =
    "/ ' Do you have an input file ?' / ' (1 for yes, 0 to create one now) -> ' $";
constexpr Layout kTeQuestion =
    "/ / / ' Calculated excitation period is ' F6.3 'sec.' /"
    " ' Input new Te (0 to keep the above value) -> ' $";
constexpr Layout kNQuestion =
    "/ ' Calculated number of cycles is ' I3 '.' /"
    " ' Input new N  (0 to keep the above value) -> ' $";
constexpr Layout kResultsNameQuestion = "/ / / ' Output file for results -> ' $";
constexpr Layout kSpectraNameQuestion = "/ ' Output file for spectra -> ' $";
constexpr Layout kCompletion =
    "/ / / ' Terraquake Analysis completed successfully!' / ' Press ENTER to exit..'";

// The input-mode answer that selects reading a case file; any other number types one in.
constexpr int32_t kReadCaseFile = 1;

// Everything the run owns from start to end, created empty.
struct RunItems {
  int32_t inputMode = 0;
  cases::AnalysisCase analysisCase;
  excitation::ExcitationData excitation;
  site::SoilProperties soil;
  site::AmplificationFactors factors;
  site::SurfaceSpectrum surface;
  reports::ReportNames names;
};

}  // namespace

float confirmTe(textio::RunChannels& channels, float Te) {
  channels.writeRecords(Channel::ConsoleOutput, kTeQuestion, {Te});
  float answer = 0.0f;
  channels.readFreeForm(Channel::ConsoleInput, {answer});
  return answer != 0.0f ? answer : Te;
}

int32_t confirmN(textio::RunChannels& channels, int32_t N) {
  channels.writeRecords(Channel::ConsoleOutput, kNQuestion, {N});
  float answer = 0.0f;
  channels.readFreeForm(Channel::ConsoleInput, {answer});
  if (answer == 0.0f) return N;
  const double whole = std::trunc(static_cast<double>(answer));
  if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) {
    channels.fail(textio::Report::ListDirectedSyntax, Channel::ConsoleInput);
  }
  return static_cast<int32_t>(whole);
}

void runAnalysis(textio::RunChannels& channels) {
  // The profile and the spectra are large for the stack.
  const auto items = std::make_unique<RunItems>();
  cases::AnalysisCase& analysisCase = items->analysisCase;
  const cases::MotionSettings& motion = analysisCase.motion;
  const cases::SpectrumRange& range = analysisCase.spectrumRange;

  // Banner and input mode.
  channels.writeRecords(Channel::ConsoleOutput, kBanner);
  channels.writeRecords(Channel::ConsoleOutput, kInputModeQuestion);
  channels.readFreeForm(Channel::ConsoleInput, {items->inputMode});

  // The case: read from its file, or typed in and saved at once.
  if (items->inputMode == kReadCaseFile) {
    cases::loadCaseFile(channels, analysisCase);
  } else {
    cases::enterCase(channels, analysisCase);
    cases::saveCaseFile(channels, analysisCase);
  }

  // Excitation analysis, then the user's replacements of Te and N.
  excitation::checkExcitationInputs(motion, range);
  items->excitation =
      excitation::analyseExcitation(excitation::readAccelerogram(channels, motion), motion, range);
  items->excitation.Te = confirmTe(channels, items->excitation.Te);
  items->excitation.N = confirmN(channels, items->excitation.N);

  // Site response model.
  items->soil =
      site::computeSoilColumn(analysisCase.layerCount - 1, analysisCase.layers, analysisCase.Htot);
  items->soil.Ts = site::computeNonlinearPeriod(motion.amax, items->soil.TsEl, items->soil.Vso);
  items->factors = site::computeAmplificationFactors(motion.amax, items->excitation.Te,
                                                     items->excitation.N, items->soil);
  items->surface = site::computeSurfaceSpectrum(
      excitation::periodGrid(range), items->excitation.psaBedrock, items->soil.Ts, items->factors);

  // The names of both reports, then the reports.
  channels.writeRecords(Channel::ConsoleOutput, kResultsNameQuestion);
  channels.readFreeForm(Channel::ConsoleInput, {items->names.resultsFileName});
  channels.writeRecords(Channel::ConsoleOutput, kSpectraNameQuestion);
  channels.readFreeForm(Channel::ConsoleInput, {items->names.spectraFileName});

  reports::writeResultsFile(channels, analysisCase, items->soil, items->excitation, items->factors,
                            items->names);
  reports::writeSpectraFile(channels, items->surface, items->excitation, items->names);

  // Completion: a scripted run whose input ends without the last empty line is not a failure.
  channels.writeRecords(Channel::ConsoleOutput, kCompletion);
  channels.consumeLineIfAny(Channel::ConsoleInput);
  channels.closeAll();
}

int runToCompletion(textio::RunChannels& channels) {
  try {
    runAnalysis(channels);
    return 0;
  } catch (const textio::RunError& error) {
    textio::writeToStandardError(error.reportLine());
  } catch (const textio::Refusal& refusal) {
    textio::writeToStandardError(refusal.reportLine());
  }
  channels.closeAll();
  return 1;
}

}  // namespace terraquake::run
