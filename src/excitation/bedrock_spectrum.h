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

// The spectrum's formula, shared by the scalar reference (bedrockPsa) and the fast spectrum.

// The zero period is the rigid oscillator: no response is computed for it, its PSA is the peak
// acceleration itself, and it takes no part in the choice of Te. Only a period of exactly 0.0
// (-0.0 included) is the zero period.
inline bool isZeroPeriod(float T) {
  return T == 0.0f;
}

// Circular frequency omega (rad/s) of the oscillator of period T (s, not the zero period):
// 6.283125 / T, with the program's 6.283125 rather than 2 pi, stored in single precision.
inline float circularFrequency(float T) {
  return static_cast<float>(static_cast<double>(6.283125f) / T);
}

// Given:    T     period (s)
//           Sd    peak displacement of the oscillator of period T (g s^2); unused at the zero
//                 period
//           amax  peak acceleration of the record (g)
// Returned: PSA at T (g): amax at the zero period, otherwise (omega^2) Sd with
//           omega = circularFrequency(T), omega^2 formed first.
inline float pseudoAcceleration(float T, float Sd, float amax) {
  if (isZeroPeriod(T)) return amax;
  const float omega = circularFrequency(T);
  return static_cast<float>((static_cast<double>(omega) * omega) * Sd);
}

// Given:    samples  the rescaled record (g)
//           DT       its time step (s)
//           T        period (s)
//           amax     peak acceleration of the record (g)
// Returned: PSA at T (g): pseudoAcceleration of the Sd of the oscillator (circularFrequency(T),
//           xi = 0.05) under the record; no oscillator runs at the zero period.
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
