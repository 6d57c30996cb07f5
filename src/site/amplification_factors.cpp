#include <cmath>

#include "site/site_response.h"

namespace terraquake::site {
namespace {

// x^e with the exponent as the program's single-precision literal, in double.
double power(double x, float e) {
  return std::pow(x, static_cast<double>(e));
}

}  // namespace

// Given:    amaxB  peak bedrock acceleration amax,b (g)
//           Te     predominant excitation period (s)
//           N      number of significant cycles
//           Ts     non-linear soil period (s)
//           Tb     bedrock period (s)
// Returned: Aa     amplification of peak ground acceleration
//           Av     amplification of peak ground velocity
//
// Both have the shape (1 + C q) / sqrt((1 - q)^2 + D^2 q) in the squared period ratio q: Ts / Te
// for acceleration, Ts / (1.5 Te) for velocity. The cycle factor fN = sqrt(N) / (sqrt(N) + 1)
// enters Aa only; N = 0 makes it 0. Te = 0, Ts = 0, amax,b = 0 or N < 0 give the non-finite
// values the arithmetic gives.
PeakAmplification computePeakAmplification(float amaxB, float Te, int32_t N, float Ts, float Tb) {
  PeakAmplification factors;
  const double cycles = static_cast<double>(N);

  // Cycle factor: the root in the numerator is rounded to single precision, the one in the
  // denominator is not.
  const float rootN = static_cast<float>(std::sqrt(cycles));
  const float fN = static_cast<float>(rootN / (std::sqrt(cycles) + 1));

  // Acceleration: coefficients, squared period ratio, numerator, denominator.
  const float Ca = static_cast<float>(power(amaxB, -0.17f) * 1.2f * fN);
  const float Da = static_cast<float>((static_cast<double>(Tb) / Ts) * 0.57f + 1.05f);
  const float qa =
      static_cast<float>((static_cast<double>(Ts) / Te) * (static_cast<double>(Ts) / Te));
  const float numeratorA = static_cast<float>(static_cast<double>(qa) * Ca + 1);
  const float denominatorA =
      static_cast<float>(std::sqrt((1 - static_cast<double>(qa)) * (1 - static_cast<double>(qa)) +
                                   static_cast<double>(Da) * Da * qa));
  factors.Aa = static_cast<float>(static_cast<double>(numeratorA) / denominatorA);

  // Velocity: the same shape at the period 1.5 Te, without the cycle factor.
  const float Cv = static_cast<float>(power(amaxB, -0.124f) * 0.88f);
  const float Dv = static_cast<float>((static_cast<double>(Tb) / Ts) * 0.598f + 1.087f);
  const float qv = static_cast<float>((Ts / (static_cast<double>(Te) * 1.5f)) *
                                      (Ts / (static_cast<double>(Te) * 1.5f)));
  const float numeratorV = static_cast<float>(static_cast<double>(qv) * Cv + 1);
  const float denominatorV =
      static_cast<float>(std::sqrt((1 - static_cast<double>(qv)) * (1 - static_cast<double>(qv)) +
                                   static_cast<double>(Dv) * Dv * qv));
  factors.Av = static_cast<float>(static_cast<double>(numeratorV) / denominatorV);
  return factors;
}

// Given:    Tb  bedrock period (s)
//           Ts  non-linear soil period (s)
//           Te  predominant excitation period (s)
//           N   number of significant cycles
// Returned: AsaPStar  peak value of the normalised spectral amplification Asa,p*
//           AsaRStar  residual value Asa,r*
//
// Piecewise in the period ratio r = Ts / Te: below 1 a power law (Asa,p*) or a falling line
// (Asa,r*) that reach 1.318 and 0.698 at r = 1; then a line rising with r - 1, steeper for a
// shorter bedrock period b = Tb / Ts and fewer cycles N; then a plateau from r = 4 (Asa,p*) and
// r = 6 (Asa,r*) on. The branches test the stored single-precision r with strict '>', so a ratio
// of exactly 1, 4 or 6 takes the piece below it and a ratio that is not a number takes the first
// piece; the formulas use x = Ts / Te afresh in double. N = 0 with r > 1 gives +infinity.
NormalisedSpectrumFactors computeNormalisedSpectrumFactors(float Tb, float Ts, float Te,
                                                           int32_t N) {
  NormalisedSpectrumFactors factors;
  // Period ratio, as the branch tests see it.
  const float r = static_cast<float>(static_cast<double>(Ts) / Te);
  const double x = static_cast<double>(Ts) / Te;
  const double b = static_cast<double>(Tb) / Ts;
  const double cycles = static_cast<double>(N);

  // Peak value Asa,p*.
  if (r > 4.0f) {
    const float Kp = static_cast<float>(power(b, -0.504f) * 0.837f);
    factors.AsaPStar = static_cast<float>(power(cycles, -0.613f) * Kp + 1.318f);
  } else if (r > 1.0f) {
    const float Kp = static_cast<float>(power(b, -0.504f) * 0.279f);
    factors.AsaPStar = static_cast<float>((x - 1) * (power(cycles, -0.613f) * Kp) + 1.318f);
  } else {
    factors.AsaPStar = static_cast<float>(power(x, 0.058f) * 0.318f + 1);
  }

  // Residual value Asa,r*.
  if (r > 6.0f) {
    const float Kr = static_cast<float>(power(b, -0.474f) * 0.945f);
    factors.AsaRStar = static_cast<float>(power(cycles, -0.406f) * Kr + 0.698f);
  } else if (r > 1.0f) {
    const float Kr = static_cast<float>(power(b, -0.474f) * 0.189f);
    factors.AsaRStar = static_cast<float>((x - 1) * (power(cycles, -0.406f) * Kr) + 0.698f);
  } else {
    factors.AsaRStar = static_cast<float>(1 - x * 0.302f);
  }
  return factors;
}

// Given:    amaxB  peak bedrock acceleration amax,b (g)
//           Te     predominant excitation period (s)
//           N      number of significant cycles
//           soil   Ts and Tb (s)
// Returned: Aa, Av, Asa,p*, Asa,r*; the two pairs are independent of each other.
AmplificationFactors computeAmplificationFactors(float amaxB, float Te, int32_t N,
                                                 const SoilProperties& soil) {
  const PeakAmplification peak = computePeakAmplification(amaxB, Te, N, soil.Ts, soil.Tb);
  const NormalisedSpectrumFactors normalised =
      computeNormalisedSpectrumFactors(soil.Tb, soil.Ts, Te, N);
  return {peak.Aa, peak.Av, normalised.AsaPStar, normalised.AsaRStar};
}

}  // namespace terraquake::site
