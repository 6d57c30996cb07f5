#include "run/run_sequence.h"

#include <cstdint>

#include "case/analysis_case.h"
#include "case/case_entry.h"
#include "case/case_file.h"
#include "excitation/excitation_analysis.h"
#include "reports/reports.h"
#include "site/site_response.h"
#include "textio/channels.h"

namespace terraquake::run {
namespace {

using textio::Channel;
using textio::Layout;

constexpr Layout kBanner = "/ / / ' *** Terraquake ***' / /";
constexpr Layout kInputModeQuestion =
    "/ ' Do you have an input file ?' / ' (1 for yes, 0 to create one now) -> ' $";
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
  reports::ReportNames names;
};

// Fixed storage for the whole run (the profile and the spectrum are large for the stack).
RunItems items;

}  // namespace

void runAnalysis() {
  // Every run starts from empty items, also the second run of a harness that runs many in one
  // process.
  items = RunItems{};
  textio::reserveConsoleDescriptors();
  cases::AnalysisCase& analysisCase = items.analysisCase;

  textio::writeRecords(Channel::ConsoleOutput, kBanner);
  textio::writeRecords(Channel::ConsoleOutput, kInputModeQuestion);
  textio::readFreeForm(Channel::ConsoleInput, {items.inputMode});

  if (items.inputMode == kReadCaseFile) {
    cases::loadCaseFile(analysisCase);
  } else {
    cases::enterCase(analysisCase);
    cases::saveCaseFile(analysisCase);
  }

  excitation::analyseExcitation(analysisCase.motion, analysisCase.spectrumRange, items.excitation);

  site::computeSoilColumn(analysisCase.layerCount - 1, analysisCase.layers, analysisCase.Htot,
                          items.soil);
  site::computeNonlinearPeriod(analysisCase.motion.amax, items.soil);
  site::computePeakAmplification(analysisCase.motion.amax, items.excitation.Te, items.excitation.N,
                                 items.soil.Ts, items.soil.Tb, items.factors);
  site::computeNormalisedSpectrumFactors(items.soil.Tb, items.soil.Ts, items.excitation.Te,
                                         items.excitation.N, items.factors);

  textio::writeRecords(Channel::ConsoleOutput, kResultsNameQuestion);
  textio::readFreeForm(Channel::ConsoleInput, {items.names.resultsFileName});
  textio::writeRecords(Channel::ConsoleOutput, kSpectraNameQuestion);
  textio::readFreeForm(Channel::ConsoleInput, {items.names.spectraFileName});

  reports::writeResultsFile(analysisCase, items.soil, items.excitation, items.factors, items.names);
  reports::writeSpectraFile(analysisCase.spectrumRange, items.excitation, items.soil, items.factors,
                            items.names);

  textio::writeRecords(Channel::ConsoleOutput, kCompletion);
  // The analysis is complete: a scripted run whose input ends without the last empty line is not
  // a failure.
  textio::consumeLineIfAny(Channel::ConsoleInput);
  textio::closeAllChannels();
}

}  // namespace terraquake::run
