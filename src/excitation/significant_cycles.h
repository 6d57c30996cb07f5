// The number of significant cycles N of the rescaled accelerogram: half the number of excursions
// of the record above the level L = cycleRatio amax, rounded down. Only +L is watched, never -L.
#pragma once

#include <cstdint>
#include <span>

namespace terraquake::excitation {

// Given:    samples     the rescaled record, samples 1 to n (g)
//           amax        peak acceleration the record was rescaled to (g)
//           cycleRatio  fraction of amax that sets the level L
// Returned: N. Each pair of consecutive samples that touches or straddles L counts; every second
//           counted pair (the way back down) adds half a cycle. k counted pairs give N = k div 4.
int32_t countSignificantCycles(std::span<const float> samples, float amax, float cycleRatio);

}  // namespace terraquake::excitation
