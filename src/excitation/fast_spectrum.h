// The bedrock PSA over a whole period grid, bit for bit the values of bedrockPsa, computed many
// periods at a time.
//
// Every period runs its own serial chain of oscillator steps, but the periods are independent:
// a block of periods is held side by side (x, v and the running peak of each in one SIMD lane,
// its eight step coefficients beside them), every step is evaluated in double across the lanes
// and rounded to single precision exactly where the scalar recurrence rounds, and several blocks
// are interleaved so that one chain's latency is hidden behind the others. Blocks are spread over
// the machine's cores. The scalar recurrence (peakDisplacement) stays the reference.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "excitation/period_grid.h"

namespace terraquake::excitation {

// The instruction set a spectrum is computed with. Automatic takes the widest one this processor
// supports; the others exist so that every path can be checked against the scalar reference.
enum class SpectrumPath {
  Automatic,
  Avx512,    // 8 double lanes (x86-64 with AVX-512F)
  Avx2,      // 4 double lanes (x86-64 with AVX2)
  Portable,  // 2 double lanes in the compiler's baseline instructions (any processor)
};

struct FastSpectrumOptions {
  SpectrumPath path = SpectrumPath::Automatic;
  // Threads to spread the blocks over; 0 follows the number of cores, and a grid too small to
  // repay a thread's start stays on the calling thread.
  int32_t threads = 0;
};

// Whether this processor can run `path` (Automatic and Portable always can).
bool spectrumPathSupported(SpectrumPath path);

// The path Automatic resolves to on this processor.
SpectrumPath automaticSpectrumPath();

// Given:    samples  the rescaled record (g)
//           DT       its time step (s)
//           grid     the period grid; cut at kMaxPeriods periods
//           amax     peak acceleration of the record (g), the PSA of the zero period
//           options  path and threads; a path this processor cannot run falls back to Portable
// Returned: psaBedrock, position j holding bedrockPsa(samples, DT, T_j, amax) for j below
//           grid.count, bit for bit, and 0.0 after it.
void computeFastBedrockPsa(std::span<const float> samples, float DT, const PeriodGrid& grid,
                           float amax, std::array<float, kMaxPeriods>& psaBedrock,
                           const FastSpectrumOptions& options = {});

}  // namespace terraquake::excitation
