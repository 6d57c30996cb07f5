#include <algorithm>
#include <cmath>
#include <cstddef>

#include "site/site_response.h"

namespace terraquake::site {

// Given:    T           period (s)
//           psaBedrock  bedrock pseudo-acceleration at T (g)
//           Ts          non-linear soil period (s)
//           Aa          amplification of peak ground acceleration
//           AsaPStar    peak value Asa,p* of the normalised spectral amplification
//           AsaRStar    residual value Asa,r*
// Returned: Asa* = (1 + Asa,r* beta^2) / sqrt((1 - beta^2)^2 + 4 zeta^2 beta^2), beta = T / Ts,
//           zeta = (1 + Asa,r*) / (2 Asa,p*); Asa = Asa* Aa; PSA-surface = Asa x psaBedrock (g)
//
// The curve is 1 at T = 0, Asa,p* at T = Ts and tends to Asa,r* at long periods. No branch and no
// clipping: Ts = 0 or Asa,p* = 0 give the non-finite values the arithmetic gives.
SurfaceSpectrumRow surfaceSpectrumRow(float T, float psaBedrock, float Ts, float Aa, float AsaPStar,
                                      float AsaRStar) {
  SurfaceSpectrumRow row;
  // Damping-like coefficient of the curve.
  const float zeta =
      static_cast<float>((static_cast<double>(AsaRStar) + 1) / (static_cast<double>(AsaPStar) * 2));
  // Squared period ratio.
  const double q = static_cast<double>(T) / Ts;
  const float beta2 = static_cast<float>(q * q);
  // Numerator and denominator of Asa*.
  const float numerator = static_cast<float>(static_cast<double>(beta2) * AsaRStar + 1);
  const double zeta2 = static_cast<double>(zeta) * zeta;
  const double oneMinusBeta2 = 1 - static_cast<double>(beta2);
  const float denominator =
      static_cast<float>(std::sqrt(zeta2 * 4 * beta2 + oneMinusBeta2 * oneMinusBeta2));
  // Normalised amplification, amplification, surface pseudo-acceleration.
  row.AsaStar = static_cast<float>(static_cast<double>(numerator) / denominator);
  row.Asa = static_cast<float>(static_cast<double>(row.AsaStar) * Aa);
  row.psaSurface = static_cast<float>(static_cast<double>(row.Asa) * psaBedrock);
  return row;
}

// Given:    grid        nT periods from Tmin by Tstep, accumulated in single precision
//           psaBedrock  bedrock pseudo-acceleration (g), position j for period T_j
//           Ts          non-linear soil period (s)
//           factors     Aa, Asa,p*, Asa,r*
// Returned: count = nT, and for each T_j the period itself and its surfaceSpectrumRow
//
// The grid is walked exactly as the bedrock spectrum walked it, so row j scales the bedrock value
// of its own period. A grid counted past the capacity (which periodGrid never gives) is held at it.
SurfaceSpectrum computeSurfaceSpectrum(const excitation::PeriodGrid& grid,
                                       const std::array<float, excitation::kMaxPeriods>& psaBedrock,
                                       float Ts, const AmplificationFactors& factors) {
  SurfaceSpectrum surface;
  excitation::PeriodGrid held = grid;
  held.count = std::clamp(grid.count, 0, excitation::kMaxPeriods);
  held.walk([&](int32_t j, float T) {
    const std::size_t k = static_cast<std::size_t>(j);
    surface.periods[k] = T;
    surface.rows[k] =
        surfaceSpectrumRow(T, psaBedrock[k], Ts, factors.Aa, factors.AsaPStar, factors.AsaRStar);
  });
  surface.count = held.count;
  return surface;
}

}  // namespace terraquake::site
