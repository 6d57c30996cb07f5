#include "case/case_file.h"

#include <cstddef>
#include <cstdint>

#include "textio/channels.h"

namespace terraquake::cases {
namespace {

using textio::Channel;
using textio::Layout;

// Records 1 to 3: heading, layerCount, column heading.
constexpr Layout kProfileHeading =
    "'NUMBER OF LAYERS (INCLUDING BEDROCK)' / I8 / ' No    H(m) Nspt Sand/Clay Vs(m/sec)'";
// Records 4 to 2 + L: row number, H, Nspt, soilType under the '/' of Sand/Clay, Vs.
constexpr Layout kSoilRow = "I3, F8.3, I5, 5X, A1, 4X, F10.2";
// Record 3 + L: the bedrock row has no height.
constexpr Layout kBedrockRow = "I3, 8X, I5, 5X, A1, 4X, F10.2";
// Records 4 + L to 15 + L: each heading over its value.
constexpr Layout kAccelerogramFile = "'ACCELEROGRAM FILE NAME' / A30";
constexpr Layout kPointCount = "'NUMBER OF DATA POINTS' / I8";
constexpr Layout kTimeStep = "'DT (sec)' / F8.5";
constexpr Layout kMaximumAcceleration = "'MAXIMUM ACCELERATION FOR RESCALING (g)' / F8.4";
constexpr Layout kCycleRatio = "'RATIO FOR NUMBER OF CYCLES' / F8.3";
constexpr Layout kPeriodRange = "'SPECTRA WILL BE CALCULATED FOR TMIN,TMAX,TSTEP (sec)' / 3F8.3";

constexpr Layout kFileNameQuestion = "/ / / ' Input file name -> ' $";

SoilLayer& row(AnalysisCase& analysisCase, int32_t i) {
  return analysisCase.layers[static_cast<std::size_t>(i - 1)];
}
const SoilLayer& row(const AnalysisCase& analysisCase, int32_t i) {
  return analysisCase.layers[static_cast<std::size_t>(i - 1)];
}

// Consumes one record whatever it holds: a heading, found by position and never compared.
void skipHeading(textio::RunChannels& channels) {
  channels.readFreeForm(Channel::Reading);
}

}  // namespace

void saveCaseFile(textio::RunChannels& channels, const AnalysisCase& analysisCase) {
  const int32_t L = analysisCase.layerCount;
  // A case without a bedrock row, or with more rows than the profile holds, has no file form.
  checkLayerCount(L);
  channels.openForWriting(analysisCase.caseFileName);

  channels.writeRecords(Channel::Writing, kProfileHeading, {L});
  for (int32_t i = 1; i <= L - 1; ++i) {
    const SoilLayer& layer = row(analysisCase, i);
    channels.writeRecords(Channel::Writing, kSoilRow,
                          {i, layer.H, layer.Nspt, layer.soilType, layer.Vs});
  }
  const SoilLayer& bedrock = row(analysisCase, L);
  channels.writeRecords(Channel::Writing, kBedrockRow,
                        {L, bedrock.Nspt, bedrock.soilType, bedrock.Vs});

  const MotionSettings& motion = analysisCase.motion;
  channels.writeRecords(Channel::Writing, kAccelerogramFile, {motion.accelerogramFile});
  channels.writeRecords(Channel::Writing, kPointCount, {motion.pointCount});
  channels.writeRecords(Channel::Writing, kTimeStep, {motion.DT});
  channels.writeRecords(Channel::Writing, kMaximumAcceleration, {motion.amax});
  channels.writeRecords(Channel::Writing, kCycleRatio, {motion.cycleRatio});
  const SpectrumRange& range = analysisCase.spectrumRange;
  channels.writeRecords(Channel::Writing, kPeriodRange, {range.Tmin, range.Tmax, range.Tstep});
  channels.finishWriting();
}

void loadCaseFile(textio::RunChannels& channels, AnalysisCase& analysisCase) {
  channels.writeRecords(Channel::ConsoleOutput, kFileNameQuestion);
  channels.readFreeForm(Channel::ConsoleInput, {analysisCase.caseFileName});
  channels.openForReading(analysisCase.caseFileName);

  skipHeading(channels);
  channels.readFreeForm(Channel::Reading, {analysisCase.layerCount});
  const int32_t L = analysisCase.layerCount;
  checkLayerCount(L);
  skipHeading(channels);

  analysisCase.Htot = 0.0f;
  for (int32_t i = 1; i <= L; ++i) {
    SoilLayer& layer = row(analysisCase, i);
    // The row number is found by position only: a wrong one is read and thrown away.
    int32_t rowNumber = 0;
    if (i < L) {
      channels.readFreeForm(Channel::Reading,
                            {rowNumber, layer.H, layer.Nspt, layer.soilType, layer.Vs});
      // Htot, each partial sum stored as float.
      analysisCase.Htot = static_cast<float>(analysisCase.Htot + static_cast<double>(layer.H));
    } else {
      channels.readFreeForm(Channel::Reading, {rowNumber, layer.Nspt, layer.soilType, layer.Vs});
    }
    deriveVelocity(analysisCase, i);
  }

  MotionSettings& motion = analysisCase.motion;
  skipHeading(channels);
  channels.readFreeForm(Channel::Reading, {motion.accelerogramFile});
  skipHeading(channels);
  channels.readFreeForm(Channel::Reading, {motion.pointCount});
  skipHeading(channels);
  channels.readFreeForm(Channel::Reading, {motion.DT});
  skipHeading(channels);
  channels.readFreeForm(Channel::Reading, {motion.amax});
  skipHeading(channels);
  channels.readFreeForm(Channel::Reading, {motion.cycleRatio});
  SpectrumRange& range = analysisCase.spectrumRange;
  skipHeading(channels);
  channels.readFreeForm(Channel::Reading, {range.Tmin, range.Tmax, range.Tstep});
}

}  // namespace terraquake::cases
