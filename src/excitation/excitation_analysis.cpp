#include "excitation/excitation_analysis.h"

#include <cmath>

#include "excitation/accelerogram.h"
#include "excitation/bedrock_spectrum.h"
#include "excitation/significant_cycles.h"
#include "textio/channels.h"
#include "textio/error_report.h"

namespace terraquake::excitation {
namespace {

using textio::Channel;

constexpr textio::Layout kTeQuestion =
    "/ / / ' Calculated excitation period is ' F6.3 'sec.' /"
    " ' Input new Te (0 to keep the above value) -> ' $";
constexpr textio::Layout kNQuestion =
    "/ ' Calculated number of cycles is ' I3 '.' /"
    " ' Input new N  (0 to keep the above value) -> ' $";

// Fixed storage for the record: read once per run.
Accelerogram record;

// Refuses a grid that PSA-bedrock cannot hold or the oscillator cannot take, before anything is
// read or computed.
void checkGrid(const cases::SpectrumRange& range) {
  switch (checkPeriodGrid(range)) {
    case GridProblem::None:
      return;
    case GridProblem::TooManyPeriods:
      textio::refuse("the period grid has more than 9999 periods");
    case GridProblem::NegativePeriod:
      textio::refuse("the period grid holds a negative period");
  }
}

// Te: an answer of 0 keeps the calculated value; any other real replaces it, a negative one too.
void confirmTe(float& Te) {
  textio::writeRecords(Channel::ConsoleOutput, kTeQuestion, {Te});
  float answer = 0.0f;
  textio::readFreeForm(Channel::ConsoleInput, {answer});
  if (answer != 0.0f) Te = answer;
}

// N: the answer is a real; any non-zero one replaces N truncated toward zero (0.4 gives 0). A
// real whose truncation is no 32-bit count is not a valid answer to this question.
void confirmN(int32_t& N) {
  textio::writeRecords(Channel::ConsoleOutput, kNQuestion, {N});
  float answer = 0.0f;
  textio::readFreeForm(Channel::ConsoleInput, {answer});
  if (answer == 0.0f) return;
  const double whole = std::trunc(static_cast<double>(answer));
  if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) {
    textio::fatalError(textio::Report::ListDirectedSyntax, Channel::ConsoleInput);
  }
  N = static_cast<int32_t>(whole);
}

}  // namespace

// Every refusal comes before the first prompt: the point count and the grid before the file is
// read, a record without a non-zero sample before it is rescaled.
void analyseExcitation(const cases::MotionSettings& motion, const cases::SpectrumRange& range,
                       ExcitationData& excitation) {
  checkPointCount(motion.pointCount);
  checkGrid(range);

  readAccelerogram(motion, record);
  const float p = peakMagnitude(record);
  if (p == 0.0f) textio::refuse("the accelerogram has no non-zero sample to scale");
  rescaleToPeak(record, motion.amax, p);
  const std::span<const float> samples = recordSamples(record);
  excitation.N = countSignificantCycles(samples, motion.amax, motion.cycleRatio);

  const PeriodGrid grid = periodGrid(range);
  computeBedrockSpectrum(samples, motion.DT, grid, motion.amax, excitation.psaBedrock,
                         excitation.Te);
  excitation.periodCount = grid.count;
  excitation.amaxB = motion.amax;

  confirmTe(excitation.Te);
  confirmN(excitation.N);
}

}  // namespace terraquake::excitation
