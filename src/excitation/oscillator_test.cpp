#include "excitation/oscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

#include "excitation/test_records.h"

namespace terraquake::excitation {
namespace {

using testing_records::harmonicRecord;

constexpr float kXi = 0.05f;

float omegaOf(float T) {
  return static_cast<float>(6.283125f / static_cast<double>(T));
}

// Independent reference: x'' + 2 xi omega x' + omega^2 x = -a(t), a linear between the samples
// (a(0) = 0), integrated in double precision with classical Runge-Kutta, `substeps` steps per
// sample interval; the peak |x| over the sample instants.
double rungeKuttaPeak(const std::vector<float>& samples, double DT, double omega, double xi,
                      int32_t substeps) {
  const double h = DT / substeps;
  double x = 0.0;
  double v = 0.0;
  double aStart = 0.0;
  double peak = 0.0;
  for (const float sample : samples) {
    const double aEnd = sample;
    auto accel = [&](double tau, double xs, double vs) {
      const double a = aStart + (aEnd - aStart) * (tau / DT);
      return -a - 2.0 * xi * omega * vs - omega * omega * xs;
    };
    for (int32_t m = 0; m < substeps; ++m) {
      const double t = m * h;
      const double k1x = v;
      const double k1v = accel(t, x, v);
      const double k2x = v + 0.5 * h * k1v;
      const double k2v = accel(t + 0.5 * h, x + 0.5 * h * k1x, v + 0.5 * h * k1v);
      const double k3x = v + 0.5 * h * k2v;
      const double k3v = accel(t + 0.5 * h, x + 0.5 * h * k2x, v + 0.5 * h * k2v);
      const double k4x = v + h * k3v;
      const double k4v = accel(t + h, x + h * k3x, v + h * k3v);
      x += h / 6.0 * (k1x + 2.0 * k2x + 2.0 * k3x + k4x);
      v += h / 6.0 * (k1v + 2.0 * k2v + 2.0 * k3v + k4v);
    }
    aStart = aEnd;
    peak = std::max(peak, std::fabs(x));
  }
  return peak;
}

TEST(OscillatorPeakDisplacement, EmptyAndZeroRecords) {
  EXPECT_EQ(oscillatorPeakDisplacement({}, 0.01f, omegaOf(0.5f), kXi), 0.0f);
  const std::vector<float> zeros(500, 0.0f);
  EXPECT_EQ(oscillatorPeakDisplacement(zeros, 0.01f, omegaOf(0.5f), kXi), 0.0f);
}

// A record rising from 0 at t = 0 to 1 g at the first sample and then constant: the overshoot of
// a suddenly applied load, (1 + exp(-pi xi / sqrt(1 - xi^2))) / omega^2. The exact solution of
// the one-step ramp stays just below it (the double-precision reference shows 0.99975 to 0.99999
// of it here); the single-precision coefficients move the result by up to 4e-4 of it (T = 1 s,
// DT = 0.001 s ends at 1.00037), so three significant digits is what is asserted, for DT at most
// a hundredth of the period (at DT = T / 50 the sampled peak itself falls 1.1e-3 short).
TEST(OscillatorPeakDisplacement, StepResponseOvershoot) {
  struct StepCase {
    float T;
    float DT;
  };
  const StepCase cases[] = {
      {0.2f, 0.001f}, {0.5f, 0.005f}, {1.0f, 0.005f}, {1.0f, 0.001f}, {2.0f, 0.01f}};
  for (const StepCase& c : cases) {
    const float omega = omegaOf(c.T);
    const double xi = kXi;
    const double bound = (1.0 + std::exp(-std::numbers::pi * xi / std::sqrt(1.0 - xi * xi))) /
                         (static_cast<double>(omega) * omega);
    // The first peak is at half a damped period; two periods of record cover it.
    const std::vector<float> step(static_cast<std::size_t>(2.0f * c.T / c.DT), 1.0f);
    const float Sd = oscillatorPeakDisplacement(step, c.DT, omega, kXi);
    EXPECT_NEAR(Sd / bound, 1.0, 5e-4) << "T " << c.T << " DT " << c.DT;
  }
}

// Against the double-precision integration of a 0.3 g sine (Tg = 0.7 s, DT = 0.005 s, 20 s):
// the recurrence is exact for this input, so the difference is single-precision rounding. It
// grows with the period, because the ramp weights b11..b22 are differences of terms of order
// 1/(omega^3 DT) that cancel more as omega DT shrinks: measured 2.6e-7 at T = 0.1 s, 1.1e-5 at
// T = 0.5 s, 1.5e-4 at T = 2 s.
TEST(OscillatorPeakDisplacement, HarmonicMotionMatchesDirectIntegration) {
  struct HarmonicCase {
    float T;
    double relative;
  };
  const HarmonicCase cases[] = {{0.1f, 1e-6}, {0.5f, 2e-5}, {0.7f, 4e-5}, {2.0f, 2.5e-4}};
  const float DT = 0.005f;
  const std::vector<float> record = harmonicRecord(4000, DT, 0.7);
  for (const HarmonicCase& c : cases) {
    const float omega = omegaOf(c.T);
    const double reference = rungeKuttaPeak(record, DT, omega, kXi, 20);
    const float Sd = oscillatorPeakDisplacement(record, DT, omega, kXi);
    EXPECT_NEAR(Sd / reference, 1.0, c.relative) << "T " << c.T;
  }
}

// Doubling every sample doubles every product and sum exactly, and rounding to single precision
// commutes with a power of two (no value here comes near the subnormal range): Sd doubles
// exactly. Tripling is linear only up to rounding: a few units in the last place.
TEST(OscillatorPeakDisplacement, Linearity) {
  const float DT = 0.005f;
  const std::vector<float> record = harmonicRecord(3000, DT, 0.45);
  std::vector<float> doubled = record;
  std::vector<float> tripled = record;
  for (float& a : doubled) a *= 2.0f;
  for (float& a : tripled) a *= 3.0f;
  for (const float T : {0.05f, 0.3f, 0.45f, 1.0f, 3.0f}) {
    const float omega = omegaOf(T);
    const float Sd = oscillatorPeakDisplacement(record, DT, omega, kXi);
    ASSERT_GT(Sd, 0.0f);
    EXPECT_EQ(oscillatorPeakDisplacement(doubled, DT, omega, kXi), 2.0f * Sd) << "T " << T;
    EXPECT_NEAR(oscillatorPeakDisplacement(tripled, DT, omega, kXi) / (3.0 * Sd), 1.0, 2e-6)
        << "T " << T;
  }
}

// The free-vibration terms against their closed forms, e^(-xi w DT) times cosines and sines of
// wd DT (wd = w sqrt(1 - xi^2)), in double precision: single-precision agreement.
TEST(OscillatorCoefficients, FreeVibrationTerms) {
  struct CoefficientCase {
    float DT;
    float omega;
    float xi;
  };
  const CoefficientCase cases[] = {
      {0.01f, omegaOf(0.5f), 0.05f}, {0.005f, omegaOf(2.0f), 0.05f}, {0.02f, 10.0f, 0.3f}};
  for (const CoefficientCase& c : cases) {
    const double w = c.omega;
    const double xi = c.xi;
    const double root = std::sqrt(1.0 - xi * xi);
    const double wd = w * root;
    const double decay = std::exp(-xi * w * c.DT);
    const double cosine = std::cos(wd * c.DT);
    const double sine = std::sin(wd * c.DT);
    const OscillatorCoefficients k = oscillatorCoefficients(c.DT, c.omega, c.xi);
    EXPECT_NEAR(k.a11, decay * (cosine + xi / root * sine), 1e-6);
    EXPECT_NEAR(k.a12 * w, decay * sine / wd * w, 1e-6);
    EXPECT_NEAR(k.a21 / w, -decay * sine / root, 1e-6);
    EXPECT_NEAR(k.a22, decay * (cosine - xi / root * sine), 1e-6);
  }
}

// A constant ground acceleration a held over a step keeps the static state x = -a / omega^2,
// v = 0: (b11 + b12) = -(1 - a11) / omega^2 and (b21 + b22) = a21 / omega^2. A check on the ramp
// weights as a whole. Here (T = 0.5 s, DT = 0.01 s) b11 and b12 come from terms of about 0.01 s^2
// and the rounding of those terms bounds the first identity near 1e-7 (2e-8 measured); b21 and b22
// are differences of terms of about 0.6 s that cancel to 0.005 s, so the rounding of t1 and t2
// alone allows some 5e-6 in the second (4.9e-7 measured).
TEST(OscillatorCoefficients, StaticStateIsAFixedPoint) {
  const float DT = 0.01f;
  const float omega = omegaOf(0.5f);
  const OscillatorCoefficients k = oscillatorCoefficients(DT, omega, kXi);
  const double w2 = static_cast<double>(omega) * omega;
  EXPECT_NEAR((static_cast<double>(k.b11) + k.b12) * w2, -(1.0 - k.a11), 1e-6);
  EXPECT_NEAR((static_cast<double>(k.b21) + k.b22) * w2, static_cast<double>(k.a21), 1e-5);
}

}  // namespace
}  // namespace terraquake::excitation
