#include "excitation/significant_cycles.h"

#include <cstddef>

namespace terraquake::excitation {

// The same pass as the rescaling would give it: pair (i - 1, i) for i = 2 to n, both samples
// already rescaled. d = (s_i - L)(s_(i-1) - L) in double; d <= 0 means the pair touches or
// straddles L, so a sample lying exactly on L makes both its pairs count. The flag marks the way
// up; on the way down the excursion is complete and m grows by half a cycle.
int32_t countSignificantCycles(std::span<const float> samples, float amax, float cycleRatio) {
  // Level of a significant excursion (g).
  const float L = static_cast<float>(static_cast<double>(cycleRatio) * amax);
  bool up = false;
  float m = 0.0f;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const double d =
        (static_cast<double>(samples[i]) - L) * (static_cast<double>(samples[i - 1]) - L);
    if (d <= 0.0) {
      if (!up) {
        up = true;
      } else {
        up = false;
        m = static_cast<float>(static_cast<double>(m) + 0.5f);
      }
    }
  }
  // For the at most 9999 samples of a record m is at most 2499.5: exact, and inside int32_t.
  return static_cast<int32_t>(m);
}

}  // namespace terraquake::excitation
