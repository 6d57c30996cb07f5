// The bedrock spectrum: one oscillator per period over the whole record, up to 9999 periods of
// 9999 samples (about 10^8 recurrence steps). Args: periods, samples. BedrockSpectrum times
// computeBedrockSpectrum as the program calls it (the fast spectrum and Te); the scalar reference
// and the fast spectrum alone are timed further down.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "excitation/accelerogram.h"
#include "excitation/bedrock_spectrum.h"
#include "excitation/fast_spectrum.h"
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

// The scalar reference side by side with the fast spectrum, at the full capacity and at a
// typical size (200 periods of a 4000-sample record); the ratio of their times is the speed-up.
// Both fill the same positions with the same bits.
void ScalarReferenceSpectrum(benchmark::State& state) {
  const auto periods = static_cast<int32_t>(state.range(0));
  const auto n = static_cast<std::size_t>(state.range(1));
  fillSyntheticRecord();
  const std::span<const float> record = std::span<const float>(samples).first(n);
  const PeriodGrid grid{periods, 0.0f, 4.0f / static_cast<float>(periods)};
  for (auto _ : state) {
    psaBedrock.fill(0.0f);
    grid.walk([&](int32_t j, float T) {
      psaBedrock[static_cast<std::size_t>(j)] = terraquake::excitation::bedrockPsa(
          record, static_cast<float>(kDT), T, static_cast<float>(kPeak));
    });
    benchmark::DoNotOptimize(psaBedrock.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(periods - 1) *
                          static_cast<int64_t>(n));
}

// Args: periods, samples, path (0 automatic, 1 AVX-512, 2 AVX2, 3 portable), threads (0: as
// many as the cores and the size of the work allow).
void FastSpectrum(benchmark::State& state) {
  const auto periods = static_cast<int32_t>(state.range(0));
  const auto n = static_cast<std::size_t>(state.range(1));
  terraquake::excitation::FastSpectrumOptions options;
  options.path = static_cast<terraquake::excitation::SpectrumPath>(state.range(2));
  options.threads = static_cast<int32_t>(state.range(3));
  if (!terraquake::excitation::spectrumPathSupported(options.path)) {
    state.SkipWithError("path not supported by this processor");
    return;
  }
  fillSyntheticRecord();
  const std::span<const float> record = std::span<const float>(samples).first(n);
  const PeriodGrid grid{periods, 0.0f, 4.0f / static_cast<float>(periods)};
  for (auto _ : state) {
    terraquake::excitation::computeFastBedrockPsa(record, static_cast<float>(kDT), grid,
                                                  static_cast<float>(kPeak), psaBedrock, options);
    benchmark::DoNotOptimize(psaBedrock.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(periods - 1) *
                          static_cast<int64_t>(n));
}

BENCHMARK(ScalarReferenceSpectrum)
    ->Args({200, 4000})
    ->Args({kMaxPeriods, kMaxSamples})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(FastSpectrum)
    ->Args({200, 4000, 0, 0})
    ->Args({kMaxPeriods, kMaxSamples, 0, 0})
    // One core, each path: the gain of the lanes alone.
    ->Args({kMaxPeriods, kMaxSamples, 1, 1})
    ->Args({kMaxPeriods, kMaxSamples, 2, 1})
    ->Args({kMaxPeriods, kMaxSamples, 3, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
