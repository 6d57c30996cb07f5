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
  // The zero period is the rigid oscillator: its pseudo-acceleration is the peak itself.
  if (T == 0.0f) return amax;
  // Circular frequency (rad/s), with the program's 6.283125 rather than 2 pi.
  const float omega = static_cast<float>(static_cast<double>(6.283125f) / T);
  const float Sd = oscillatorPeakDisplacement(samples, DT, omega, kSpectrumDamping);
  return static_cast<float>((static_cast<double>(omega) * omega) * Sd);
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
    if (T == 0.0f) return;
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
