#include <gtest/gtest.h>

#include <cmath>

#include "site/site_response.h"

namespace terraquake::site {
namespace {

// T = 0: beta2 = 0, so Asa* is exactly 1, Asa exactly Aa and PSA-surface Aa x the bedrock value
// (one rounding of the exact product, as a single-precision multiplication gives it).
TEST(SurfaceSpectrum, ZeroPeriod) {
  struct Case {
    float Ts, Aa, AsaPStar, AsaRStar, bedrock;
  };
  for (const Case& c :
       {Case{0.41f, 1.5f, 2.1f, 0.7f, 0.3f}, Case{0.403f, 1.61f, 1.31f, 0.757f, 0.25f},
        Case{2.0f, 0.943f, 2.33f, 1.96f, 1.0f}}) {
    const SurfaceSpectrumRow row =
        surfaceSpectrumRow(0.0f, c.bedrock, c.Ts, c.Aa, c.AsaPStar, c.AsaRStar);
    EXPECT_EQ(row.AsaStar, 1.0f);
    EXPECT_EQ(row.Asa, c.Aa);
    EXPECT_EQ(row.psaSurface, c.Aa * c.bedrock);
  }
}

// T = Ts: the numerator is 1 + Asa,r*, the denominator 2 zeta, so Asa* = Asa,p*. With Aa = 1.5,
// Asa,p* = 2.1 and a bedrock value 0.85: Asa 3.15 and PSA-surface 2.6775.
TEST(SurfaceSpectrum, AtTheSoilPeriod) {
  const SurfaceSpectrumRow row = surfaceSpectrumRow(0.41f, 0.85f, 0.41f, 1.5f, 2.1f, 0.7f);
  EXPECT_FLOAT_EQ(row.AsaStar, 2.1f);
  EXPECT_FLOAT_EQ(row.Asa, 3.15f);
  EXPECT_FLOAT_EQ(row.psaSurface, 2.6775f);
}

// Long periods: Asa* tends to Asa,r*. At T = 1000 Ts the relative gap is below 1e-5.
TEST(SurfaceSpectrum, LongPeriods) {
  for (float AsaRStar : {0.7f, 1.35f, 1.96f}) {
    const SurfaceSpectrumRow row = surfaceSpectrumRow(400.0f, 1.0f, 0.4f, 1.2f, 2.1f, AsaRStar);
    EXPECT_NEAR(row.AsaStar, AsaRStar, 1e-5 * AsaRStar) << AsaRStar;
  }
}

// A hand-worked period: Ts = 0.5, T = 1 (beta2 = 4), Asa,p* = 2, Asa,r* = 1 (zeta = 0.5):
// Asa* = (4 + 1) / sqrt(9 + 4) = 5 / sqrt(13) = 1.386750.
TEST(SurfaceSpectrum, HandWorkedPeriod) {
  const SurfaceSpectrumRow row = surfaceSpectrumRow(1.0f, 0.5f, 0.5f, 2.0f, 2.0f, 1.0f);
  EXPECT_FLOAT_EQ(row.AsaStar, 1.3867505f);
  EXPECT_FLOAT_EQ(row.Asa, 2.773501f);
  EXPECT_FLOAT_EQ(row.psaSurface, 1.3867505f);
}

// No guards: Ts = 0 or Asa,p* = 0 pass their non-finite values on.
TEST(SurfaceSpectrum, DegenerateInputs) {
  const SurfaceSpectrumRow noSoilPeriod = surfaceSpectrumRow(0.5f, 0.3f, 0.0f, 1.5f, 2.1f, 0.7f);
  EXPECT_FALSE(std::isfinite(noSoilPeriod.AsaStar));
  EXPECT_FALSE(std::isfinite(noSoilPeriod.psaSurface));
  const SurfaceSpectrumRow zeroPeriodNoSoil =
      surfaceSpectrumRow(0.0f, 0.3f, 0.0f, 1.5f, 2.1f, 0.7f);
  EXPECT_TRUE(std::isnan(zeroPeriodNoSoil.AsaStar));
  const SurfaceSpectrumRow noPeak = surfaceSpectrumRow(0.0f, 0.3f, 0.4f, 1.5f, 0.0f, 0.7f);
  EXPECT_TRUE(std::isnan(noPeak.AsaStar));
}

}  // namespace
}  // namespace terraquake::site
