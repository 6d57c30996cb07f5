// Peak relative displacement of a damped single-degree-of-freedom oscillator whose base moves with
// the rescaled accelerogram:
//
//   x''(t) + 2 xi omega x'(t) + omega^2 x(t) = -a(t),   at rest at t = 0,
//
// with a(t) linear between samples, a(0) = 0 and a(i DT) = sample i. For such an input the step
// from one sample instant to the next is exact (Nigam and Jennings, piecewise-linear exact
// recurrence), so it has no stability limit.
//
// This scalar recurrence is the reference every faster spectrum must reproduce bit for bit: the
// coefficients are computed by oscillatorCoefficients, the steps by peakDisplacement, and each
// stored value is rounded to single precision exactly where this file rounds it.
#pragma once

#include <span>

namespace terraquake::excitation {

// The transfer terms of one time step, all single precision. For the state (x, v) at the start
// of a step and the ground accelerations a_prev (start) and a (end):
//   x_new = ((a11 x + a12 v) + b11 a_prev) + b12 a
//   v_new = ((a21 x + a22 v) + b21 a_prev) + b22 a
struct OscillatorCoefficients {
  float a11 = 0.0f;  // free vibration: x from x
  float a12 = 0.0f;  //                 x from v (s)
  float a21 = 0.0f;  //                 v from x (1/s)
  float a22 = 0.0f;  //                 v from v
  float b11 = 0.0f;  // ground acceleration at the start of the step, into x (s^2)
  float b12 = 0.0f;  // ground acceleration at the end of the step, into x (s^2)
  float b21 = 0.0f;  // ground acceleration at the start of the step, into v (s)
  float b22 = 0.0f;  // ground acceleration at the end of the step, into v (s)
};

// Given:    DT     time step of the record (s)
//           omega  circular frequency of the oscillator (rad/s), positive
//           xi     damping ratio, 0 <= xi < 1
// Returned: the eight step coefficients, from the seventeen-term evaluation in single precision.
OscillatorCoefficients oscillatorCoefficients(float DT, float omega, float xi);

// Given:    coefficients  of one step (oscillatorCoefficients)
//           samples       ground accelerations at t = DT, 2 DT, ... (g); may be empty
// Returned: Sd, the largest |x| over the sample instants (g s^2); 0.0 for an empty record.
float peakDisplacement(const OscillatorCoefficients& coefficients, std::span<const float> samples);

// Sd of the oscillator (omega, xi) under `samples` taken every DT: omega^2 Sd is the
// pseudo-acceleration (g).
float oscillatorPeakDisplacement(std::span<const float> samples, float DT, float omega, float xi);

}  // namespace terraquake::excitation
