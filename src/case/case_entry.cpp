#include "case/case_entry.h"

#include <cstddef>
#include <cstdint>

#include "textio/channels.h"

namespace terraquake::cases {
namespace {

using textio::Channel;
using textio::Layout;

// Profile questions: the arrows stand in column 39.
constexpr Layout kProfileTitle =
    "/ / / ' Input soil profile' / / ' Number of layers (including bedrock) -> ' $";
constexpr Layout kLayerHeading = "/ ' Layer No' I3 / '  Layer height (m)                    -> ' $";
constexpr Layout kBedrockHeading = "/ ' Bedrock'";
constexpr Layout kBlowCountQuestion = "'  Number of SPT (0, to input Vs)      -> ' $";
constexpr Layout kVelocityQuestion = "'  Shear wave velocity Vs (m/sec)      -> ' $";
constexpr Layout kSoilTypeQuestion = "'  Soil type (S for sand, C for clay)  -> ' $";

// Motion questions: the arrows stand in column 30.
constexpr Layout kMotionTitle = "/ / ' Input motion:' / '  Accelerogram file          -> ' $";
constexpr Layout kPointCountQuestion = "'  Number of points           -> ' $";
constexpr Layout kTimeStepQuestion = "'  DT (sec)                   -> ' $";
constexpr Layout kMaximumAccelerationQuestion = "'  Maximum acceleration (g)   -> ' $";
constexpr Layout kCycleRatioQuestion = "'  Ratio for number of cycles -> ' $";

// Period questions: the arrows stand in column 25.
constexpr Layout kPeriodTitle =
    "/ / ' Spectra will be calculated for:' / '  Starting period (sec) -> ' $";
constexpr Layout kEndingPeriodQuestion = "'  Ending period (sec)   -> ' $";
constexpr Layout kIncrementQuestion = "'  Increments of (sec)   -> ' $";

constexpr Layout kSaveNameQuestion = "/ / ' Save input file as -> ' $";

// The letter stored for a row whose velocity is typed rather than derived.
constexpr char kTypedVelocity = 'X';

void ask(const Layout& question) {
  textio::writeRecords(Channel::ConsoleOutput, question);
}

// Rows 1 to layerCount - 1 are soil layers with a height; row layerCount is the bedrock.
void enterRow(AnalysisCase& analysisCase, int32_t i) {
  SoilLayer& layer = analysisCase.layers[static_cast<std::size_t>(i - 1)];
  if (i < analysisCase.layerCount) {
    textio::writeRecords(Channel::ConsoleOutput, kLayerHeading, {i});
    textio::readFreeForm(Channel::ConsoleInput, {layer.H});
    // Htot, each partial sum stored as float.
    analysisCase.Htot = static_cast<float>(analysisCase.Htot + static_cast<double>(layer.H));
  } else {
    ask(kBedrockHeading);
  }

  ask(kBlowCountQuestion);
  textio::readFreeForm(Channel::ConsoleInput, {layer.Nspt});
  if (layer.Nspt == 0) {
    layer.soilType = kTypedVelocity;
    ask(kVelocityQuestion);
    textio::readFreeForm(Channel::ConsoleInput, {layer.Vs});
  } else {
    ask(kSoilTypeQuestion);
    textio::readFreeForm(Channel::ConsoleInput, {layer.soilType});
    deriveVelocity(analysisCase, i);
  }
}

}  // namespace

void enterCase(AnalysisCase& analysisCase) {
  ask(kProfileTitle);
  textio::readFreeForm(Channel::ConsoleInput, {analysisCase.layerCount});
  checkLayerCount(analysisCase.layerCount);

  analysisCase.Htot = 0.0f;
  for (int32_t i = 1; i <= analysisCase.layerCount; ++i) enterRow(analysisCase, i);

  MotionSettings& motion = analysisCase.motion;
  ask(kMotionTitle);
  textio::readFreeForm(Channel::ConsoleInput, {motion.accelerogramFile});
  ask(kPointCountQuestion);
  textio::readFreeForm(Channel::ConsoleInput, {motion.pointCount});
  ask(kTimeStepQuestion);
  textio::readFreeForm(Channel::ConsoleInput, {motion.DT});
  ask(kMaximumAccelerationQuestion);
  textio::readFreeForm(Channel::ConsoleInput, {motion.amax});
  ask(kCycleRatioQuestion);
  textio::readFreeForm(Channel::ConsoleInput, {motion.cycleRatio});

  SpectrumRange& range = analysisCase.spectrumRange;
  ask(kPeriodTitle);
  textio::readFreeForm(Channel::ConsoleInput, {range.Tmin});
  ask(kEndingPeriodQuestion);
  textio::readFreeForm(Channel::ConsoleInput, {range.Tmax});
  ask(kIncrementQuestion);
  textio::readFreeForm(Channel::ConsoleInput, {range.Tstep});

  ask(kSaveNameQuestion);
  textio::readFreeForm(Channel::ConsoleInput, {analysisCase.caseFileName});
}

}  // namespace terraquake::cases
