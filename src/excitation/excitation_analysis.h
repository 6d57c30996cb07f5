// Excitation analysis: the rescaled accelerogram, its significant cycles, the 5 %-damped bedrock
// pseudo-acceleration spectrum over the period grid, the excitation period Te picked from it, and
// the console dialog that lets the user replace Te and N.
#pragma once

#include <array>
#include <cstdint>

#include "case/analysis_case.h"
#include "excitation/period_grid.h"

namespace terraquake::excitation {

struct ExcitationData {
  float amaxB = 0.0f;        // peak bedrock acceleration (g): the case's amax
  float Te = 0.0f;           // predominant excitation period (s), as confirmed
  int32_t N = 0;             // number of significant cycles, as confirmed
  int32_t periodCount = 0;   // nT of the period grid
  std::array<float, kMaxPeriods> psaBedrock{};  // position j: pseudo-acceleration (g) at T_j
};

// Reads and rescales the accelerogram, counts its cycles, computes the bedrock spectrum and Te,
// then asks for replacements of Te and N.
void analyseExcitation(const cases::MotionSettings& motion, const cases::SpectrumRange& range,
                       ExcitationData& excitation);

}  // namespace terraquake::excitation
