#include "case/analysis_case.h"

#include <cmath>
#include <string>

#include "textio/run_error.h"

namespace terraquake::cases {
namespace {

bool isSand(char soilType) {
  return soilType == 'S' || soilType == 's';
}
bool isClay(char soilType) {
  return soilType == 'C' || soilType == 'c';
}

}  // namespace

// Given:    row.Nspt      SPT blow count (blows); 0 means Vs was given directly
//           row.soilType  'S'/'s' sand, 'C'/'c' clay, anything else neither
// Returned: row.Vs        shear-wave velocity (m/s), replaced only for sand or clay with Nspt != 0
//
// The empirical correlations Vs = 87.8 N^0.282 (sand) and Vs = 107 N^0.274 (clay); the power is
// taken in double with the exponent as the single-precision literal, the product stored as float.
void velocityFromSpt(SoilLayer& row) {
  if (row.Nspt == 0) return;
  const double N = static_cast<double>(row.Nspt);
  if (isSand(row.soilType)) {
    // Sand.
    row.Vs = static_cast<float>(87.8f * std::pow(N, static_cast<double>(0.282f)));
  } else if (isClay(row.soilType)) {
    // Clay.
    row.Vs = static_cast<float>(107.0f * std::pow(N, static_cast<double>(0.274f)));
  }
}

// A negative blow count has no real power: such a sand or clay row ends the run with a refusal
// instead of a NaN velocity. Any other letter takes no power, so its row is kept as it stands.
void deriveVelocity(AnalysisCase& analysisCase, int32_t rowNumber) {
  SoilLayer& row = analysisCase.layers[static_cast<std::size_t>(rowNumber - 1)];
  if (row.Nspt < 0 && (isSand(row.soilType) || isClay(row.soilType))) {
    throw textio::Refusal("negative SPT blow count " + std::to_string(row.Nspt) + " in row " +
                          std::to_string(rowNumber));
  }
  velocityFromSpt(row);
}

// The profile holds rows 1 to 999 and the row number is shown in three columns; a count outside
// that range is refused before any row is asked for or read.
void checkLayerCount(int32_t layerCount) {
  if (layerCount < 1 || layerCount > kMaxLayers) {
    throw textio::Refusal("number of layers " + std::to_string(layerCount) + " is outside 1 to " +
                          std::to_string(kMaxLayers));
  }
}

}  // namespace terraquake::cases
