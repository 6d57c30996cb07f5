#include <cmath>

#include "site/site_response.h"

namespace terraquake::site {

// Given:    Vso  average shear-wave velocity Vs,o (m/s)
// Returned: Kv = Vs,o^-1.3 x 5330, the empirical velocity coefficient
float velocityCoefficient(float Vso) {
  return static_cast<float>(std::pow(static_cast<double>(Vso), static_cast<double>(-1.3f)) *
                            5330.0f);
}

// Given:    amaxB  peak bedrock acceleration amax,b (g)
//           TsEl   elastic soil period Ts,el (s)
//           Vso    average shear-wave velocity Vs,o (m/s)
// Returned: Ts     non-linear soil period (s)
//
// The empirical lengthening Ts = Ts,el sqrt(1 + Kv amax,b^1.04): never shorter than Ts,el, longer
// for stronger shaking and for softer columns. amax,b = 0 gives Ts = Ts,el exactly; a negative
// amax,b or a zero Vs,o gives the non-finite value the arithmetic gives.
float computeNonlinearPeriod(float amaxB, float TsEl, float Vso) {
  // Velocity coefficient.
  const float Kv = velocityCoefficient(Vso);
  // Non-linear period.
  return static_cast<float>(
      std::sqrt(std::pow(static_cast<double>(amaxB), static_cast<double>(1.04f)) * Kv + 1) * TsEl);
}

}  // namespace terraquake::site
