// Test records shared by the oscillator and bedrock spectrum tests.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace terraquake::excitation::testing_records {

// A sine of amplitude 0.3 g and period Tg sampled at t = DT, 2 DT, ...: it starts at zero.
inline std::vector<float> harmonicRecord(int32_t n, double DT, double Tg) {
  std::vector<float> samples(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    samples[static_cast<std::size_t>(i)] =
        static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * (i + 1) * DT / Tg));
  }
  return samples;
}

}  // namespace terraquake::excitation::testing_records
