#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "site/site_response.h"
#include "site/site_test_support.h"

namespace terraquake::site {
namespace {

using testing::roundsTo;
using testing::threeLayerSoilAt02g;

AmplificationFactors factorsFor(float amaxB, float Te, int32_t N, float Ts, float Tb) {
  SoilProperties soil;
  soil.Ts = Ts;
  soil.Tb = Tb;
  return computeAmplificationFactors(amaxB, Te, N, soil);
}

// Tb = 0.12, amax,b = 0.2 and Ts of the three-layer column (0.403): the four worked rows, one on
// each piece of the curves (the third on the plateau of Asa,p* but the rise of Asa,r*).
TEST(AmplificationFactors, WorkedTable) {
  const SoilProperties soil = threeLayerSoilAt02g();
  ASSERT_TRUE(roundsTo(soil.Ts, "0.403"));
  ASSERT_EQ(soil.Tb, 0.12f);
  struct Case {
    float Te;
    int32_t N;
    const char* Aa;
    const char* Av;
    const char* AsaPStar;
    const char* AsaRStar;
  };
  for (const Case& c : {
           Case{0.5f, 4, "1.61", "1.33", "1.31", "0.757"},   // r 0.805
           Case{0.3f, 8, "1.70", "1.62", "1.37", "0.747"},   // r 1.34
           Case{0.1f, 3, "1.08", "1.24", "2.10", "1.35"},    // r 4.03
           Case{0.05f, 2, "0.943", "1.12", "2.33", "1.96"},  // r 8.05
       }) {
    const AmplificationFactors f = factorsFor(0.2f, c.Te, c.N, soil.Ts, soil.Tb);
    EXPECT_TRUE(roundsTo(f.Aa, c.Aa)) << "Te " << c.Te;
    EXPECT_TRUE(roundsTo(f.Av, c.Av)) << "Te " << c.Te;
    EXPECT_TRUE(roundsTo(f.AsaPStar, c.AsaPStar)) << "Te " << c.Te;
    EXPECT_TRUE(roundsTo(f.AsaRStar, c.AsaRStar)) << "Te " << c.Te;
  }
}

// Ts = Te: the pieces meet at 1.318 and 0.698 whatever N and Tb, N = 0 included (a ratio of
// exactly 1 takes the first piece).
TEST(AmplificationFactors, RatioOneJoinsThePieces) {
  for (int32_t N : {0, 1, 5, 40}) {
    for (float Tb : {0.0f, 0.12f, 2.0f}) {
      const AmplificationFactors f = factorsFor(0.2f, 0.4f, N, 0.4f, Tb);
      EXPECT_TRUE(roundsTo(f.AsaPStar, "1.318")) << N << " " << Tb;
      EXPECT_TRUE(roundsTo(f.AsaRStar, "0.698")) << N << " " << Tb;
    }
  }
}

// N = 0: no cycle factor, so Aa = 1 / sqrt((1 - qa)^2 + Da^2 qa); with Ts = Te and Tb = 0 that
// is 1 / 1.05. Av does not depend on N. Above a ratio of 1, 0^-0.613 and 0^-0.406 are infinite.
TEST(AmplificationFactors, NoCycles) {
  const AmplificationFactors none = factorsFor(0.3f, 0.4f, 0, 0.4f, 0.0f);
  EXPECT_FLOAT_EQ(none.Aa, static_cast<float>(1 / 1.05));
  const AmplificationFactors four = factorsFor(0.3f, 0.4f, 4, 0.4f, 0.0f);
  EXPECT_EQ(none.Av, four.Av);

  const AmplificationFactors rising = factorsFor(0.3f, 0.3f, 0, 0.6f, 0.1f);  // r 2
  EXPECT_EQ(rising.AsaPStar, std::numeric_limits<float>::infinity());
  EXPECT_EQ(rising.AsaRStar, std::numeric_limits<float>::infinity());
  const AmplificationFactors plateau = factorsFor(0.3f, 0.1f, 0, 0.8f, 0.1f);  // r 8
  EXPECT_EQ(plateau.AsaPStar, std::numeric_limits<float>::infinity());
  EXPECT_EQ(plateau.AsaRStar, std::numeric_limits<float>::infinity());

  // Just above a ratio of 1 the rising piece applies: strict '>' on the stored ratio.
  const float Ts = std::nextafter(0.4f, 1.0f);
  const AmplificationFactors justAbove = factorsFor(0.3f, 0.4f, 0, Ts, 0.1f);
  EXPECT_EQ(justAbove.AsaPStar, std::numeric_limits<float>::infinity());
  EXPECT_EQ(justAbove.AsaRStar, std::numeric_limits<float>::infinity());

  const AmplificationFactors below = factorsFor(0.3f, 0.8f, 0, 0.4f, 0.1f);  // r 0.5
  const AmplificationFactors belowWithCycles = factorsFor(0.3f, 0.8f, 6, 0.4f, 0.1f);
  EXPECT_EQ(below.AsaPStar, belowWithCycles.AsaPStar);
  EXPECT_EQ(below.AsaRStar, belowWithCycles.AsaRStar);
}

// For a large ratio Aa and Av approach Ca and Cv: at 1 g with N = 4 (fN = 2/3) they are
// 1.2 x 2/3 = 0.8 and 0.88; at 0.5 g, 1.2 x 2^0.17 x 2/3 = 0.900047 and 0.88 x 2^0.124 = 0.958982.
TEST(AmplificationFactors, LongSoilPeriodTendsToTheCoefficients) {
  const AmplificationFactors oneG = factorsFor(1.0f, 0.001f, 4, 1.0f, 0.0f);
  EXPECT_NEAR(oneG.Aa, 0.8, 1e-5);
  EXPECT_NEAR(oneG.Av, 0.88, 1e-5);
  const AmplificationFactors halfG = factorsFor(0.5f, 0.001f, 4, 1.0f, 0.0f);
  EXPECT_NEAR(halfG.Aa, 0.900047, 1e-5);
  EXPECT_NEAR(halfG.Av, 0.958982, 1e-5);
}

// Below a ratio of 1: Asa,p* = 1 + 0.318 x^0.058 and Asa,r* = 1 - 0.302 x; at x = 0.5,
// 1 + 0.318 x 0.960592 = 1.305469 and 0.849.
TEST(AmplificationFactors, ShortSoilPeriod) {
  const AmplificationFactors f = factorsFor(0.2f, 0.8f, 3, 0.4f, 0.1f);
  EXPECT_NEAR(f.AsaPStar, 1.305469, 2e-6);
  EXPECT_NEAR(f.AsaRStar, 0.849, 1e-6);
}

// Outside the formulas' domain the arithmetic's non-finite values come out, without a stop.
TEST(AmplificationFactors, DegenerateInputs) {
  const AmplificationFactors noTe = factorsFor(0.2f, 0.0f, 4, 0.4f, 0.1f);
  EXPECT_FALSE(std::isfinite(noTe.Aa));
  EXPECT_FALSE(std::isfinite(noTe.Av));
  const AmplificationFactors noShaking = factorsFor(0.0f, 0.5f, 4, 0.4f, 0.1f);
  EXPECT_FALSE(std::isfinite(noShaking.Aa));
  EXPECT_FALSE(std::isfinite(noShaking.Av));
  const AmplificationFactors negativeN = factorsFor(0.2f, 0.3f, -2, 0.6f, 0.1f);
  EXPECT_TRUE(std::isnan(negativeN.Aa));
  EXPECT_TRUE(std::isnan(negativeN.AsaPStar));
  // Not a number fails every test and takes the first piece, which keeps it.
  const AmplificationFactors noRatio = factorsFor(0.2f, 0.0f, 4, 0.0f, 0.1f);
  EXPECT_TRUE(std::isnan(noRatio.AsaPStar));
  EXPECT_TRUE(std::isnan(noRatio.AsaRStar));
}

}  // namespace
}  // namespace terraquake::site
