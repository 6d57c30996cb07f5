#include "excitation/bedrock_spectrum.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "excitation/oscillator.h"
#include "excitation/test_records.h"

namespace terraquake::excitation {
namespace {

using cases::SpectrumRange;

using testing_records::harmonicRecord;

struct Spectrum {
  std::array<float, kMaxPeriods> psa;
  float Te = -1.0f;
};

// The arrays are large for the stack of a test.
Spectrum spectrum;

void compute(const std::vector<float>& samples, float DT, const SpectrumRange& range, float amax) {
  spectrum.psa.fill(-1.0f);
  computeBedrockSpectrum(samples, DT, periodGrid(range), amax, spectrum.psa, spectrum.Te);
}

TEST(BedrockSpectrum, ZeroPeriodHoldsAmaxAndTakesNoPartInTe) {
  // amax far above any response: were the zero period a candidate it would win.
  const std::vector<float> record = harmonicRecord(2000, 0.01, 0.5);
  compute(record, 0.01f, {0.0f, 1.0f, 0.1f}, 100.0f);
  EXPECT_EQ(spectrum.psa[0], 100.0f);
  EXPECT_GT(spectrum.Te, 0.0f);
  EXPECT_LT(spectrum.psa[1], 100.0f);
  // -0.0 is the zero period as well.
  compute(record, 0.01f, {-0.0f, 1.0f, 0.1f}, 100.0f);
  EXPECT_EQ(spectrum.psa[0], 100.0f);
  EXPECT_GT(spectrum.Te, 0.0f);
}

TEST(BedrockSpectrum, GridWithoutANonZeroPeriodLeavesTeAtZero) {
  const std::vector<float> record = harmonicRecord(500, 0.01, 0.5);
  compute(record, 0.01f, {0.0f, 0.0f, 1.0f}, 0.3f);  // only T = 0
  EXPECT_EQ(spectrum.Te, 0.0f);
  EXPECT_EQ(spectrum.psa[0], 0.3f);
  EXPECT_EQ(spectrum.psa[1], 0.0f);
  compute(record, 0.01f, {0.0f, 4.0f, 0.0f}, 0.3f);  // empty grid
  EXPECT_EQ(spectrum.Te, 0.0f);
  EXPECT_EQ(spectrum.psa[0], 0.0f);
}

// All PSA equal (a record of zeros): each non-zero period ties, so the last one is Te.
TEST(BedrockSpectrum, EqualPeaksGiveTheLastNonZeroPeriod) {
  const std::vector<float> zeros(300, 0.0f);
  compute(zeros, 0.01f, {0.0f, 2.0f, 0.5f}, 0.3f);
  EXPECT_EQ(spectrum.Te, 2.0f);
  EXPECT_EQ(spectrum.psa[0], 0.3f);
  for (std::size_t j = 1; j < 5; ++j) EXPECT_EQ(spectrum.psa[j], 0.0f) << j;
  // The zero period is not a candidate even as the last one of a descending grid.
  compute(zeros, 0.01f, {1.0f, 0.0f, -0.5f}, 0.3f);
  EXPECT_EQ(spectrum.Te, 0.5f);
}

// A long 0.3 g sine at Tg = 0.5 s: the 5 %-damped resonance puts the spectral peak at Tg (to the
// 0.02 s of the grid), near the steady-state amplification 1 / (2 xi) = 10 of the input peak;
// a very short period follows the ground, and a long one sees little.
TEST(BedrockSpectrum, HarmonicRecordPeaksAtItsPeriod) {
  const std::vector<float> record = harmonicRecord(6000, 0.005, 0.5);
  compute(record, 0.005f, {0.02f, 2.0f, 0.02f}, 0.3f);
  EXPECT_NEAR(spectrum.Te, 0.5f, 0.021f);
  const std::size_t peak = static_cast<std::size_t>(std::lround(spectrum.Te / 0.02f)) - 1;
  EXPECT_NEAR(spectrum.psa[peak], 3.0f, 0.3f);
  EXPECT_NEAR(spectrum.psa[0], 0.3f, 0.01f);  // T = 0.02 s: rigid
  EXPECT_LT(spectrum.psa[99], 0.15f);         // T = 2.0 s: four times Tg
}

// Position j holds T_j's own value: the accumulated periods, each run through the oscillator,
// and nothing written after nT.
TEST(BedrockSpectrum, PositionJHoldsPeriodJ) {
  const std::vector<float> record = harmonicRecord(1000, 0.01, 0.37);
  compute(record, 0.01f, {0.0f, 4.0f, 0.02f}, 0.3f);
  float T = 0.0f;
  for (std::size_t j = 0; j < 201; ++j) {
    EXPECT_EQ(spectrum.psa[j], bedrockPsa(record, 0.01f, T, 0.3f)) << j;
    T = static_cast<float>(static_cast<double>(T) + 0.02f);
  }
  EXPECT_EQ(spectrum.psa[201], 0.0f);
  EXPECT_EQ(spectrum.psa[kMaxPeriods - 1], 0.0f);
}

// PSA = omega^2 Sd with omega = 6.283125 / T (not 2 pi / T) and 5 % damping, checked at T = 1 s
// where omega^2 is the square of the float 6.283125f, 39.477658806896216 (exact in double).
TEST(BedrockSpectrum, PseudoAccelerationOfOnePeriod) {
  const std::vector<float> record = harmonicRecord(1000, 0.01, 0.8);
  const float Sd = oscillatorPeakDisplacement(record, 0.01f, 6.283125f, 0.05f);
  EXPECT_EQ(bedrockPsa(record, 0.01f, 1.0f, 0.3f),
            static_cast<float>(39.477658806896216 * static_cast<double>(Sd)));
  EXPECT_EQ(bedrockPsa(record, 0.01f, 0.0f, 0.3f), 0.3f);
}

// omega = 6.283125f / T in double, rounded to float. Expected bits from an exact evaluation of
// that quotient of the two floats; 2 pi would give 12.566371f at T = 0.5 s, 314.159271f at 0.02 s.
TEST(SpectrumFormula, CircularFrequency) {
  struct FrequencyCase {
    float T;
    uint32_t omegaBits;
  };
  const FrequencyCase cases[] = {
      {0.5f, 0x41490f5cu},   // 12.5662498: twice the float 6.283125f
      {0.02f, 0x439d1400u},  // 314.15625
      {0.19f, 0x420446bdu},  // 33.0690804
      {1.3f, 0x409aa95bu},   // 4.83317327
      {4.0f, 0x3fc90f5cu},   // 1.57078123
      {-0.5f, 0xc1490f5cu},  // a negative period gives a negative frequency
  };
  for (const FrequencyCase& c : cases) {
    EXPECT_EQ(std::bit_cast<uint32_t>(circularFrequency(c.T)), c.omegaBits) << c.T;
  }
}

// PSA = (omega omega) Sd in double from the float omega, rounded to float once. Expected bits from
// an exact evaluation; each case is one where a float product omega^2 (marked f) or an omega
// kept in double (marked d) would give the neighbouring float.
TEST(SpectrumFormula, PseudoAcceleration) {
  struct PsaCase {
    float T;
    float Sd;
    uint32_t psaBits;
  };
  const PsaCase cases[] = {
      {0.5f, 0.001f, 0x3e21b354u},      // 0.157910645 (f: 0.15791063)
      {0.02f, 0.0789f, 0x45f357c0u},    // 7786.96875 (f: 7786.96826)
      {0.74f, 0.0555f, 0x40800920u},    // 4.00111389 (f: 4.00111437)
      {1.02f, 0.007079f, 0x3e898750u},  // 0.268610477 (f and d: 0.268610507)
      {1.96f, 0.01815f, 0x3e3efe05u},   // 0.186515883 (f and d: 0.186515898)
      {2.1f, 0.03408f, 0x3e9c3352u},    // 0.305079043 (f and d: 0.305079073)
  };
  for (const PsaCase& c : cases) {
    EXPECT_EQ(std::bit_cast<uint32_t>(pseudoAcceleration(c.T, c.Sd, 0.3f)), c.psaBits)
        << c.T << " " << c.Sd;
  }
}

// The zero period, -0.0 included, is amax whatever Sd holds; the smallest periods are not.
TEST(SpectrumFormula, ZeroPeriodIsAmax) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const float Sd : {0.0f, 0.123f, nan}) {
    EXPECT_EQ(pseudoAcceleration(0.0f, Sd, 0.3f), 0.3f) << Sd;
    EXPECT_EQ(pseudoAcceleration(-0.0f, Sd, 0.3f), 0.3f) << Sd;
  }
  EXPECT_TRUE(isZeroPeriod(-0.0f));
  EXPECT_FALSE(isZeroPeriod(std::numeric_limits<float>::denorm_min()));
  EXPECT_FALSE(isZeroPeriod(-std::numeric_limits<float>::denorm_min()));
  // omega overflows to infinity there, and infinity squared times 0 is NaN.
  EXPECT_TRUE(std::isnan(pseudoAcceleration(std::numeric_limits<float>::denorm_min(), 0.0f, 0.3f)));
}

}  // namespace
}  // namespace terraquake::excitation
