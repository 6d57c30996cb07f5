#include "excitation/oscillator.h"

#include <cmath>

namespace terraquake::excitation {
namespace {

// A stored single-precision value as an operand of a double-precision expression.
constexpr double wide(float value) {
  return value;
}

}  // namespace

// The seventeen terms in their fixed order. Each is evaluated in double from single-precision
// operands already stored (the float inputs and the terms before it) and stored in single
// precision; the operand order and grouping of every expression are part of the result.
OscillatorCoefficients oscillatorCoefficients(float DT, float omega, float xi) {
  const double dt = DT;
  const double w = omega;
  const double z = xi;

  // Decay over one step and the damped circular frequency.
  const float E = static_cast<float>(std::exp(-((z * w) * dt)));
  const float Q = static_cast<float>(std::sqrt(1.0 - z * z));
  const float wd = static_cast<float>(wide(Q) * w);
  const float EC = static_cast<float>(std::cos(wide(wd) * dt) * E);
  const float ES = static_cast<float>(std::sin(wide(wd) * dt) * E);

  OscillatorCoefficients c;
  // Free-vibration transfer of one step.
  c.a11 = static_cast<float>((wide(ES) * z) / Q + EC);
  c.a12 = static_cast<float>(wide(ES) / wd);
  c.a21 = static_cast<float>(-((wide(ES) * w) / Q));
  c.a22 = static_cast<float>(EC - (wide(ES) * z) / Q);

  // Auxiliary terms of the forced response to a linear ramp.
  const float t1 = static_cast<float>(((2.0 * z) * z - 1.0) / ((w * w) * dt));
  const float t2 = static_cast<float>(z / w + t1);
  const float t3 = static_cast<float>((2.0 * z) / (((w * w) * w) * dt));
  const float t4 = static_cast<float>(1.0 / (w * w) + t3);

  // Weights of the ground acceleration at the start and at the end of the step.
  c.b11 = static_cast<float>((wide(t4) * EC + (wide(t2) * ES) / wd) - t3);
  c.b12 = static_cast<float>(((-((wide(t1) * ES) / wd) - wide(t3) * EC) + t3) - 1.0 / (w * w));
  c.b21 = static_cast<float>(((EC - (ES * z) / Q) * t2 - ((z * w) * EC + wide(wd) * ES) * t4) +
                             1.0 / ((w * w) * dt));
  c.b22 = static_cast<float>(((((EC * z) * w) + wide(wd) * ES) * t3 - (EC - (ES * z) / Q) * t1) -
                             1.0 / ((dt * w) * w));
  return c;
}

// Both new values come from the old state before either replaces it; x, v and a_prev are stored
// in single precision after every step. Only the sample instants are examined, and a tie with
// the running peak leaves it unchanged.
float peakDisplacement(const OscillatorCoefficients& c, std::span<const float> samples) {
  const double a11 = c.a11;
  const double a12 = c.a12;
  const double a21 = c.a21;
  const double a22 = c.a22;
  const double b11 = c.b11;
  const double b12 = c.b12;
  const double b21 = c.b21;
  const double b22 = c.b22;
  float x = 0.0f;
  float v = 0.0f;
  float aPrev = 0.0f;
  float Sd = 0.0f;
  for (const float a : samples) {
    const float xNew = static_cast<float>(((a11 * x + a12 * v) + b11 * aPrev) + b12 * a);
    const float vNew = static_cast<float>(((a21 * x + a22 * v) + b21 * aPrev) + b22 * a);
    x = xNew;
    v = vNew;
    aPrev = a;
    if (Sd < std::fabs(xNew)) Sd = std::fabs(xNew);
  }
  return Sd;
}

float oscillatorPeakDisplacement(std::span<const float> samples, float DT, float omega, float xi) {
  return peakDisplacement(oscillatorCoefficients(DT, omega, xi), samples);
}

}  // namespace terraquake::excitation
