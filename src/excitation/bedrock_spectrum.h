// The 5 %-damped elastic pseudo-acceleration spectrum at bedrock over the period grid, and the
// predominant excitation period Te at its peak.
//
// computeBedrockPsa is the expensive part (one oscillator per non-zero period over the whole
// record); a faster version may replace it as long as every position holds bedrockPsa of its
// period bit for bit. The choice of Te is a separate, cheap pass over the result.
#pragma once

#include <array>
#include <span>

#include "excitation/period_grid.h"

namespace terraquake::excitation {

// Damping ratio of every oscillator of the spectrum.
constexpr float kSpectrumDamping = 0.05f;

// Given:    samples  the rescaled record (g)
//           DT       its time step (s)
//           T        period (s)
//           amax     peak acceleration of the record (g)
// Returned: PSA at T (g): amax for T == 0 exactly (-0.0 included), otherwise (omega^2) Sd with
//           omega = 6.283125 / T (rad/s) and xi = 0.05.
float bedrockPsa(std::span<const float> samples, float DT, float T, float amax);

// Position j of psaBedrock receives bedrockPsa of T_j for j below grid.count; the positions
// after it receive 0.0.
void computeBedrockPsa(std::span<const float> samples, float DT, const PeriodGrid& grid, float amax,
                       std::array<float, kMaxPeriods>& psaBedrock);

// Te: the period of the largest PSA among the non-zero periods, the later one of equal peaks
// (so the first non-zero period always sets it); 0.0 for a grid without a non-zero period.
float excitationPeriod(const PeriodGrid& grid, const std::array<float, kMaxPeriods>& psaBedrock);

// Both: the spectrum over the grid and its Te.
void computeBedrockSpectrum(std::span<const float> samples, float DT, const PeriodGrid& grid,
                            float amax, std::array<float, kMaxPeriods>& psaBedrock, float& Te);

}  // namespace terraquake::excitation
