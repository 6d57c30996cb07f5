#include "excitation/bedrock_spectrum.h"

#include <cstddef>
#include <cstdint>

#include "excitation/fast_spectrum.h"
#include "excitation/oscillator.h"

namespace terraquake::excitation {
namespace {

// The grid as walked into a per-period array: periodGrid never gives more than kMaxPeriods
// periods, and a grid built otherwise is cut at the capacity rather than written past it.
PeriodGrid withinCapacity(const PeriodGrid& grid) {
  PeriodGrid fitted = grid;
  if (fitted.count > kMaxPeriods) fitted.count = kMaxPeriods;
  return fitted;
}

}  // namespace

float bedrockPsa(std::span<const float> samples, float DT, float T, float amax) {
  const float Sd = isZeroPeriod(T) ? 0.0f
                                   : oscillatorPeakDisplacement(samples, DT, circularFrequency(T),
                                                                kSpectrumDamping);
  return pseudoAcceleration(T, Sd, amax);
}

// The periods many at a time over the cores; each position is bedrockPsa of its period bit for
// bit, and the positions after the grid are 0.0.
void computeBedrockPsa(std::span<const float> samples, float DT, const PeriodGrid& grid, float amax,
                       std::array<float, kMaxPeriods>& psaBedrock) {
  computeFastBedrockPsa(samples, DT, grid, amax, psaBedrock);
}

// P_max starts at 0.0 and a tie moves Te to the later period, so the first non-zero period sets
// Te even when every PSA is 0.0. The zero period (amax, not a response) takes no part.
float excitationPeriod(const PeriodGrid& grid, const std::array<float, kMaxPeriods>& psaBedrock) {
  float Pmax = 0.0f;
  float Te = 0.0f;
  withinCapacity(grid).walk([&](int32_t j, float T) {
    if (isZeroPeriod(T)) return;
    const float psa = psaBedrock[static_cast<std::size_t>(j)];
    if (psa >= Pmax) {
      Pmax = psa;
      Te = T;
    }
  });
  return Te;
}

void computeBedrockSpectrum(std::span<const float> samples, float DT, const PeriodGrid& grid,
                            float amax, std::array<float, kMaxPeriods>& psaBedrock, float& Te) {
  computeBedrockPsa(samples, DT, grid, amax, psaBedrock);
  Te = excitationPeriod(grid, psaBedrock);
}

}  // namespace terraquake::excitation
