// The bedrock spectrum: one oscillator per period over the whole record, up to 9999 periods of
// 9999 samples (about 10^8 recurrence steps). Args: periods, samples.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "excitation/accelerogram.h"
#include "excitation/bedrock_spectrum.h"
#include "excitation/period_grid.h"

namespace {

using terraquake::excitation::kMaxPeriods;
using terraquake::excitation::kMaxSamples;
using terraquake::excitation::PeriodGrid;

// Record time step (s) and peak (g).
constexpr double kDT = 0.01;
constexpr double kPeak = 0.3;

std::array<float, kMaxSamples> samples;
std::array<float, kMaxPeriods> psaBedrock;

// A deterministic earthquake-like record: noise from a linear congruential generator, smoothed
// by a one-pole low-pass filter, under a rise-and-decay envelope, scaled to kPeak.
void fillSyntheticRecord() {
  uint32_t state = 12345u;
  double filtered = 0.0;
  double largest = 0.0;
  std::array<double, kMaxSamples> raw{};
  for (std::size_t i = 0; i < raw.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    const double noise = static_cast<double>(state) / 4294967296.0 - 0.5;
    filtered = 0.8 * filtered + 0.2 * noise;
    const double t = static_cast<double>(i + 1) * kDT;
    const double envelope = t * std::exp(-t / 20.0);
    raw[i] = envelope * filtered;
    largest = std::fmax(largest, std::fabs(raw[i]));
  }
  for (std::size_t i = 0; i < raw.size(); ++i) {
    samples[i] = static_cast<float>(kPeak * raw[i] / largest);
  }
}

void BedrockSpectrum(benchmark::State& state) {
  const auto periods = static_cast<int32_t>(state.range(0));
  const auto n = static_cast<std::size_t>(state.range(1));
  fillSyntheticRecord();
  const std::span<const float> record = std::span<const float>(samples).first(n);
  // Periods from 0 up to about 4 s; the zero period runs no oscillator.
  const PeriodGrid grid{periods, 0.0f, 4.0f / static_cast<float>(periods)};
  float Te = 0.0f;
  for (auto _ : state) {
    terraquake::excitation::computeBedrockSpectrum(record, static_cast<float>(kDT), grid,
                                                   static_cast<float>(kPeak), psaBedrock, Te);
    benchmark::DoNotOptimize(psaBedrock.data());
    benchmark::DoNotOptimize(Te);
    benchmark::ClobberMemory();
  }
  // Oscillator steps per second.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(periods - 1) *
                          static_cast<int64_t>(n));
  state.counters["Te"] = Te;
}

BENCHMARK(BedrockSpectrum)
    ->Args({100, 1000})
    ->Args({kMaxPeriods, kMaxSamples})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
