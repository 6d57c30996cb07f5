#include "case/analysis_case.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "textio/free_form.h"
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

bool caseFileKeepsLetter(char soilType) {
  switch (soilType) {
    case '\n':
    case ' ':
    case '\t':
    case ',':
    case '/':
    case '\'':
    case '"':
      return false;
    default:
      return true;
  }
}

namespace {

// The character as a warning names it: in words where it would vanish between quotes, by its code
// where it would not show.
std::string letterName(char soilType) {
  switch (soilType) {
    case '\n':
      return "a line end";
    case ' ':
      return "a blank";
    case '\t':
      return "a tab";
    case ',':
      return "a comma";
    case '/':
      return "a slash";
    case '\'':
      return "an apostrophe";
    case '"':
      return "a quotation mark";
    default:
      break;
  }
  // A character that a terminal would not show as itself is given by its code.
  const auto code = static_cast<unsigned char>(soilType);
  if (code <= 0x20 || code >= 0x7f) {
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    return std::string("0x") + kHexDigits[code >> 4] + kHexDigits[code & 0xf];
  }
  return std::string("'") + soilType + "'";
}

bool isBedrockRow(const AnalysisCase& analysisCase, int32_t rowNumber) {
  return rowNumber == analysisCase.layerCount;
}

// "layer 2" or "the bedrock", as the dialog heads the rows.
std::string rowName(const AnalysisCase& analysisCase, int32_t rowNumber) {
  return isBedrockRow(analysisCase, rowNumber) ? "the bedrock"
                                               : "layer " + std::to_string(rowNumber);
}

const SoilLayer& rowOf(const AnalysisCase& analysisCase, int32_t rowNumber) {
  return analysisCase.layers[static_cast<std::size_t>(rowNumber - 1)];
}

}  // namespace

std::string keepLetterReadable(AnalysisCase& analysisCase, int32_t rowNumber) {
  SoilLayer& row = analysisCase.layers[static_cast<std::size_t>(rowNumber - 1)];
  if (caseFileKeepsLetter(row.soilType)) return {};
  const std::string warning = "the soil type of " + rowName(analysisCase, rowNumber) + " is " +
                              letterName(row.soilType) +
                              ", which a case file cannot read back: it is saved as X (Unknown)";
  row.soilType = 'X';
  return warning;
}

std::string peakAccelerationWarning(float amax) {
  if (amax > 0.0f) return {};
  return "the peak acceleration amax is " + textio::realText(amax) +
         " g: the analysis needs a peak above 0";
}

std::string layerHeightWarning(int32_t rowNumber, float H) {
  if (H > 0.0f) return {};
  return "the height of layer " + std::to_string(rowNumber) + " is " + textio::realText(H) +
         " m: a layer needs a height above 0";
}

std::string velocityWarning(const AnalysisCase& analysisCase, int32_t rowNumber) {
  const SoilLayer& row = rowOf(analysisCase, rowNumber);
  if (row.Vs != 0.0f) return {};
  std::string warning = "the velocity Vs of " + rowName(analysisCase, rowNumber) + " is 0 m/s";
  if (row.Nspt != 0 && !isSand(row.soilType) && !isClay(row.soilType)) {
    warning += ": soil type " + letterName(row.soilType) +
               " takes no velocity from the blow count (only S and C do)";
  }
  return warning;
}

std::vector<std::string> caseWarnings(const AnalysisCase& analysisCase) {
  std::vector<std::string> warnings;
  const auto note = [&](std::string warning) {
    if (!warning.empty()) warnings.push_back(std::move(warning));
  };
  const int32_t L = analysisCase.layerCount;
  for (int32_t i = 1; i <= L && i <= kMaxLayers; ++i) {
    if (i < L) note(layerHeightWarning(i, rowOf(analysisCase, i).H));
    note(velocityWarning(analysisCase, i));
  }
  note(peakAccelerationWarning(analysisCase.motion.amax));
  return warnings;
}

}  // namespace terraquake::cases
