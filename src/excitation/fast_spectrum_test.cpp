#include "excitation/fast_spectrum.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "excitation/bedrock_spectrum.h"

namespace terraquake::excitation {
namespace {

using Spectrum = std::array<float, kMaxPeriods>;

// The arrays are large for the stack of a test.
Spectrum expected;
Spectrum actual;

// The scalar reference: bedrockPsa period by period along the grid, 0.0 after it.
void referencePsa(const std::vector<float>& samples, float DT, const PeriodGrid& grid, float amax,
                  Spectrum& psa) {
  psa.fill(0.0f);
  PeriodGrid fitted = grid;
  if (fitted.count > kMaxPeriods) fitted.count = kMaxPeriods;
  fitted.walk([&](int32_t j, float T) {
    psa[static_cast<std::size_t>(j)] = bedrockPsa(samples, DT, T, amax);
  });
}

// Positions whose bit patterns differ (all 9999 are compared), the first few shown.
std::string bitDifferences(const Spectrum& want, const Spectrum& got) {
  std::string report;
  int32_t differences = 0;
  for (std::size_t j = 0; j < want.size(); ++j) {
    if (std::bit_cast<uint32_t>(want[j]) == std::bit_cast<uint32_t>(got[j])) continue;
    if (++differences <= 5) {
      report += " [" + std::to_string(j) + "] " + std::to_string(want[j]) + " vs " +
                std::to_string(got[j]);
    }
  }
  if (differences > 0) report = std::to_string(differences) + " differ:" + report;
  return report;
}

// Synthetic ground motion: noise from a linear congruential generator, smoothed and enveloped,
// peak about 0.4 g.
std::vector<float> noiseRecord(int32_t n) {
  std::vector<float> samples(static_cast<std::size_t>(n));
  uint32_t state = 2024u;
  double filtered = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    state = state * 1664525u + 1013904223u;
    filtered = 0.7 * filtered + 0.3 * (static_cast<double>(state) / 4294967296.0 - 0.5);
    const double t = static_cast<double>(i + 1) / n;
    samples[static_cast<std::size_t>(i)] = static_cast<float>(8.0 * t * (1.0 - t) * filtered);
  }
  return samples;
}

// 0 at t = 0, 1 g from the first sample on.
std::vector<float> stepRecord(int32_t n) {
  return std::vector<float>(static_cast<std::size_t>(n), 1.0f);
}

// The noise record times `scale`: 1e31 keeps the response large but finite, 1e-39 makes samples,
// displacements and velocities subnormal floats.
std::vector<float> scaledNoiseRecord(int32_t n, float scale) {
  std::vector<float> samples = noiseRecord(n);
  for (float& sample : samples) sample = static_cast<float>(static_cast<double>(sample) * scale);
  return samples;
}

// Values at the ends of the float range: the response overflows to infinity, then turns to NaN
// (infinity minus infinity), and tiny and subnormal samples and both zeros pass through it.
std::vector<float> extremeRecord() {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float max = std::numeric_limits<float>::max();
  const float tiny = std::numeric_limits<float>::denorm_min();
  std::vector<float> samples = {1.0e-38f, -tiny, 0.0f,  -0.0f, 1.0e-30f, 2.5e-3f,  -tiny,
                                1.0e30f,  max,   -max,  max,   3.0e38f,  -1.0e38f, 0.1f,
                                inf,      -inf,  0.25f, nan,   0.5f,     -0.0f,    1.0f};
  return samples;
}

// An all-zero record rescaled to its peak (0 / 0): every sample NaN. |x| is NaN at every
// instant, so Sd stays 0.0.
std::vector<float> nanRecord(int32_t n) {
  return std::vector<float>(static_cast<std::size_t>(n), std::numeric_limits<float>::quiet_NaN());
}

// A single spike of 1 g at sample 3, then a NaN at sample 40: the peak of the first 39 instants
// stays as it was while |x| is NaN.
std::vector<float> spikeThenNanRecord() {
  std::vector<float> samples(80, 0.0f);
  samples[2] = 1.0f;
  samples[39] = std::numeric_limits<float>::quiet_NaN();
  return samples;
}

struct SpectrumCase {
  const char* name;
  std::vector<float> samples;
  float DT;
  PeriodGrid grid;  // {count, Tmin, Tstep}
  float amax;
};

// Grid sizes around the block widths (AVX-512 8 x 4, AVX2 4 x 5, portable 2 x 4 periods: 201 and
// 41 fill none of them), the zero period, the ends of the period range and the capacity.
std::vector<SpectrumCase> spectrumCases() {
  const std::vector<float> noise = noiseRecord(1500);
  return {
      {"noise, 0 to 4 s by 0.02 s", noise, 0.01f, {201, 0.0f, 0.02f}, 0.4f},
      {"noise, one period", noise, 0.01f, {1, 0.5f, 0.02f}, 0.4f},
      {"noise, one block of 32", noise, 0.01f, {32, 0.05f, 0.05f}, 0.4f},
      {"noise, 41 periods", noise, 0.01f, {41, 0.05f, 0.05f}, 0.4f},
      {"noise, 7 periods from -0.0", noise, 0.005f, {7, -0.0f, 0.3f}, 0.4f},
      {"noise, negative through zero", noise, 0.01f, {13, -1.0f, 0.25f}, 0.4f},
      {"noise, tiny periods", noise, 0.01f, {11, 1.0e-30f, 3.0e-31f}, 0.4f},
      {"noise, subnormal periods", noise, 0.01f, {5, 1.0e-45f, 1.0e-45f}, 0.4f},
      {"noise, huge periods", noise, 0.01f, {9, 1.0e30f, 1.0e31f}, 0.4f},
      {"noise, infinite period", noise, 0.01f, {3, 3.0e38f, 3.0e38f}, 0.4f},
      {"noise, capacity", noiseRecord(40), 0.01f, {kMaxPeriods, 0.001f, 0.001f}, 0.4f},
      {"noise, above capacity", noiseRecord(20), 0.01f, {kMaxPeriods + 5, 0.0f, 0.01f}, 0.4f},
      {"step", stepRecord(1200), 0.005f, {37, 0.0f, 0.1f}, 1.0f},
      {"zeros", std::vector<float>(500, 0.0f), 0.01f, {19, 0.0f, 0.2f}, 0.3f},
      {"huge values", scaledNoiseRecord(800, 1.0e31f), 0.01f, {29, 0.0f, 0.15f}, 4.0e30f},
      {"subnormal values", scaledNoiseRecord(800, 1.0e-39f), 0.01f, {29, 0.0f, 0.15f}, 4.0e-40f},
      {"overflow", extremeRecord(), 0.02f, {29, 0.0f, 0.15f}, 0.3f},
      {"all NaN", nanRecord(300), 0.01f, {10, 0.0f, 0.1f}, 0.3f},
      {"spike then NaN", spikeThenNanRecord(), 0.01f, {17, 0.02f, 0.05f}, 1.0f},
      {"empty record", {}, 0.01f, {30, 0.0f, 0.1f}, 0.3f},
      {"empty grid", noise, 0.01f, {0, 0.0f, 0.1f}, 0.4f},
  };
}

struct PathCase {
  SpectrumPath path;
  int32_t threads;  // 0: as the machine and the size of the work decide
};

class FastSpectrumPath : public testing::TestWithParam<PathCase> {};

std::string pathCaseName(const testing::TestParamInfo<PathCase>& info) {
  constexpr std::array<const char*, 4> kNames = {"Automatic", "Avx512", "Avx2", "Portable"};
  return std::string(kNames[static_cast<std::size_t>(info.param.path)]) + "Threads" +
         std::to_string(info.param.threads);
}

// Every case on every path, on one thread, on the automatic count and split over more threads
// than some grids have blocks: each position equals the scalar reference bit for bit.
TEST_P(FastSpectrumPath, EqualsTheScalarReferenceBitForBit) {
  const PathCase param = GetParam();
  if (!spectrumPathSupported(param.path)) GTEST_SKIP() << "not supported by this processor";
  for (const SpectrumCase& c : spectrumCases()) {
    referencePsa(c.samples, c.DT, c.grid, c.amax, expected);
    actual.fill(-1.0f);
    computeFastBedrockPsa(c.samples, c.DT, c.grid, c.amax, actual, {param.path, param.threads});
    EXPECT_EQ(bitDifferences(expected, actual), "") << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FastSpectrumPath,
    testing::Values(PathCase{SpectrumPath::Avx512, 1}, PathCase{SpectrumPath::Avx512, 0},
                    PathCase{SpectrumPath::Avx512, 5}, PathCase{SpectrumPath::Avx2, 1},
                    PathCase{SpectrumPath::Avx2, 0}, PathCase{SpectrumPath::Avx2, 5},
                    PathCase{SpectrumPath::Portable, 1}, PathCase{SpectrumPath::Portable, 0},
                    PathCase{SpectrumPath::Portable, 5}, PathCase{SpectrumPath::Automatic, 0},
                    PathCase{SpectrumPath::Automatic, 300}),
    pathCaseName);

// The checks above are only as good as the cases reach: the huge record must stay finite, the
// subnormal one must leave peaks that are not zero, the overflow record must drive the response
// to infinity (and then to NaN, which leaves the peak at infinity), and the NaN records must leave
// the peaks finite.
TEST(FastSpectrum, ExtremeCasesReachTheirRegime) {
  computeFastBedrockPsa(scaledNoiseRecord(800, 1.0e31f), 0.01f, {29, 0.0f, 0.15f}, 4.0e30f, actual);
  for (std::size_t j = 1; j < 29; ++j) {
    EXPECT_TRUE(std::isfinite(actual[j]) && actual[j] > 1.0e29f) << j;
  }
  computeFastBedrockPsa(scaledNoiseRecord(800, 1.0e-39f), 0.01f, {29, 0.0f, 0.15f}, 4.0e-40f,
                        actual);
  for (std::size_t j = 1; j < 29; ++j) {
    EXPECT_TRUE(actual[j] > 0.0f && actual[j] < 1.0e-37f) << j;
  }
  computeFastBedrockPsa(extremeRecord(), 0.02f, {29, 0.0f, 0.15f}, 0.3f, actual);
  for (std::size_t j = 1; j < 29; ++j) EXPECT_TRUE(std::isinf(actual[j])) << j;
  computeFastBedrockPsa(nanRecord(300), 0.01f, {10, 0.0f, 0.1f}, 0.3f, actual);
  EXPECT_EQ(actual[0], 0.3f);
  for (std::size_t j = 1; j < 10; ++j) EXPECT_EQ(actual[j], 0.0f) << j;
  computeFastBedrockPsa(spikeThenNanRecord(), 0.01f, {17, 0.02f, 0.05f}, 1.0f, actual);
  for (std::size_t j = 0; j < 17; ++j) {
    EXPECT_TRUE(std::isfinite(actual[j]) && actual[j] > 0.0f) << j;
  }
}

// A suddenly applied 1 g: PSA = omega^2 Sd reaches the damped overshoot
// 1 + exp(-pi xi / sqrt(1 - xi^2)) = 1.85447 for xi = 0.05, whatever the period, when DT is at
// most a hundredth of it; the single-precision ramp weights move it by up to some 4e-4 of that.
// Two periods of the longest of 0.5, 0.75 and 1 s cover the first peak.
TEST(FastSpectrum, StepRecordGivesTheDampedOvershoot) {
  const double overshoot = 1.0 + std::exp(-std::numbers::pi * 0.05 / std::sqrt(1.0 - 0.05 * 0.05));
  computeFastBedrockPsa(stepRecord(400), 0.005f, {3, 0.5f, 0.25f}, 1.0f, actual);
  for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(actual[j] / overshoot, 1.0, 5.0e-4) << j;
}

TEST(FastSpectrum, AutomaticTakesTheWidestSupportedPath) {
  const SpectrumPath automatic = automaticSpectrumPath();
  EXPECT_TRUE(spectrumPathSupported(automatic));
  if (spectrumPathSupported(SpectrumPath::Avx512)) {
    EXPECT_EQ(automatic, SpectrumPath::Avx512);
  }
  EXPECT_TRUE(spectrumPathSupported(SpectrumPath::Portable));
}

}  // namespace
}  // namespace terraquake::excitation
