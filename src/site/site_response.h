// The site response model: soil column periods, the non-linear soil period, the four
// amplification factors and the surface spectrum row.
#pragma once

#include <array>
#include <cstdint>

#include "case/analysis_case.h"

namespace terraquake::site {

struct SoilProperties {
  float Htot = 0.0f;  // total height of the soil layers (m)
  float Vso = 0.0f;   // average shear-wave velocity Vs,o (m/s)
  float TsEl = 0.0f;  // elastic soil period Ts,el (s)
  float Ts = 0.0f;    // non-linear soil period (s)
  float Tb = 0.0f;    // bedrock period (s)
};

struct AmplificationFactors {
  float Aa = 0.0f;        // amplification of peak ground acceleration
  float Av = 0.0f;        // amplification of peak ground velocity
  float AsaPStar = 0.0f;  // peak value of the normalised spectral amplification Asa,p*
  float AsaRStar = 0.0f;  // residual value of the normalised spectral amplification Asa,r*
};

// One row of the surface spectrum.
struct SurfaceSpectrumRow {
  float AsaStar = 0.0f;     // normalised spectral amplification Asa*
  float Asa = 0.0f;         // spectral amplification, Asa* x Aa
  float psaSurface = 0.0f;  // surface pseudo-acceleration (g)
};

// Rows of the deflection profile: one per layer boundary, u(1) at the top of the bedrock.
constexpr int32_t kMaxBoundaries = cases::kMaxLayers;

// The Rayleigh working values of a soil column, summed from the bedrock upward.
struct RayleighSums {
  std::array<float, kMaxBoundaries> u{};  // u(i) = u[i - 1]: static shear deflection / g (m)
  float Sm = 0.0f;                        // mass sum
  float Sk = 0.0f;                        // stiffness sum
};

// Deflection profile u and the sums Sm and Sk of soilLayerCount soil layers (0 to 998) of
// `layers`, the depths measured from Htot.
void accumulateRayleighSums(int32_t soilLayerCount,
                            const std::array<cases::SoilLayer, cases::kMaxLayers>& layers,
                            float Htot, RayleighSums& sums);

// Tb, Ts,el (Rayleigh) and Vs,o of the soil column: soilLayerCount = layerCount - 1 soil layers,
// rows 1..soilLayerCount of `layers`, the bedrock being row soilLayerCount + 1.
void computeSoilColumn(int32_t soilLayerCount,
                       const std::array<cases::SoilLayer, cases::kMaxLayers>& layers, float Htot,
                       SoilProperties& soil);

// Velocity coefficient Kv = Vs,o^-1.3 x 5330 of the non-linear period.
float velocityCoefficient(float Vso);

// Ts from Ts,el, Vs,o and amax,b.
void computeNonlinearPeriod(float amaxB, SoilProperties& soil);

// Aa and Av.
void computePeakAmplification(float amaxB, float Te, int32_t N, float Ts, float Tb,
                              AmplificationFactors& factors);

// Asa,p* and Asa,r*.
void computeNormalisedSpectrumFactors(float Tb, float Ts, float Te, int32_t N,
                                      AmplificationFactors& factors);

// Asa*, Asa and PSA-surface at period T with bedrock pseudo-acceleration `psaBedrock`.
SurfaceSpectrumRow surfaceSpectrumRow(float T, float psaBedrock, float Ts, float Aa, float AsaPStar,
                                      float AsaRStar);

}  // namespace terraquake::site
