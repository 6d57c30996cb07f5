// The equivalent-linear analysis beside the simplified one, on a 30-layer column (1.5 m layers,
// Vs from 160 m/s at the top to 595 m/s at 45 m, on 900 m/s rock, Darendeli curves by soil type)
// under a synthetic 9999-point record at 0.01 s scaled to 0.2 g. Side by side:
//
//   EquivalentLinear/T the record's spectrum, the iteration to convergence and the final response
//                      on T threads, 0 for every processor the process may run on (counters:
//                      iterations, sublayers, fft_points): one run of terraquake-eql's analysis
//   LinearResponse/T   one linear response of the column at its small-strain properties, with its
//                      buffers made: about the cost of one iteration
//   SimplifiedExcitation  the program's excitation analysis of the same record on the example's
//                      period grid (0 to 3 s by 0.02 s): the rescaled record, its cycles, its
//                      spectrum and Te
//   SimplifiedSiteResponse  the program's site response of the column under that excitation
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "case/analysis_case.h"
#include "eql/equivalent_linear.h"
#include "eql/site_profile.h"
#include "eql/wave_response.h"
#include "excitation/accelerogram.h"
#include "excitation/excitation_analysis.h"
#include "run/run_sequence.h"

namespace {

namespace eql = terraquake::eql;
namespace cases = terraquake::cases;

constexpr int32_t kPoints = 9999;
constexpr double kDT = 0.01;
constexpr int32_t kLayers = 30;

std::unique_ptr<cases::AnalysisCase> column() {
  auto analysisCase = std::make_unique<cases::AnalysisCase>();
  analysisCase->layerCount = kLayers + 1;
  for (int32_t i = 0; i < kLayers; ++i) {
    const float Vs = 160.0f + 15.0f * static_cast<float>(i);
    analysisCase->layers[static_cast<std::size_t>(i)] = {1.5f, 0, i % 3 == 0 ? 'S' : 'C', Vs};
    analysisCase->Htot += 1.5f;
  }
  analysisCase->layers[kLayers] = {0.0f, 0, 'X', 900.0f};
  analysisCase->motion = {terraquake::textio::FileName::from("bench.txt"), kPoints,
                          static_cast<float>(kDT), 0.2f, 0.65f};
  analysisCase->spectrumRange = {0.0f, 3.0f, 0.02f};
  return analysisCase;
}

// A record of 100 s: harmonics from 0.7 to 9 Hz under a rising and decaying envelope, peak 0.2 g.
std::unique_ptr<terraquake::excitation::Accelerogram> record() {
  auto accelerogram = std::make_unique<terraquake::excitation::Accelerogram>();
  accelerogram->count = kPoints;
  double largest = 0.0;
  std::vector<double> values(kPoints);
  for (int32_t i = 0; i < kPoints; ++i) {
    const double t = i * kDT;
    double value = 0.0;
    for (int32_t k = 0; k < 12; ++k) {
      const double f = 0.7 + 0.75 * k;
      value += std::sin(2.0 * std::numbers::pi * f * t + 0.9 * k) / (1.0 + 0.2 * k);
    }
    values[static_cast<std::size_t>(i)] = value * (t / 8.0) * std::exp(1.0 - t / 8.0);
    largest = std::fmax(largest, std::fabs(values[static_cast<std::size_t>(i)]));
  }
  for (int32_t i = 0; i < kPoints; ++i) {
    accelerogram->samples[static_cast<std::size_t>(i)] =
        static_cast<float>(values[static_cast<std::size_t>(i)] / largest * 0.2);
  }
  return accelerogram;
}

struct Column {
  std::unique_ptr<cases::AnalysisCase> analysisCase = column();
  eql::SiteProperties properties = eql::defaultProperties(*analysisCase);
  std::vector<eql::Sublayer> sublayers =
      eql::cutIntoSublayers(*analysisCase, properties, kDT, std::nullopt);
  eql::HalfSpace bedrock{22.0 / eql::kGravity, 900.0, 0.01};
  std::unique_ptr<terraquake::excitation::Accelerogram> accelerogram = record();
  std::span<const float> samples() const {
    return terraquake::excitation::recordSamples(*accelerogram);
  }
};

void EquivalentLinear(benchmark::State& state) {
  const Column c;
  const int32_t N = eql::paddedLength(kPoints, kDT, c.sublayers);
  std::size_t iterations = 0;
  eql::IterationOptions options;
  options.threads = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    const eql::MotionSpectrum spectrum = eql::motionSpectrum(c.samples(), kDT, N);
    const eql::EquivalentLinearResult result =
        eql::iterate(c.sublayers, c.bedrock, spectrum, options);
    iterations = result.iterations.size();
    benchmark::DoNotOptimize(result.response.surface.data());
  }
  state.counters["iterations"] = static_cast<double>(iterations);
  state.counters["sublayers"] = static_cast<double>(c.sublayers.size());
  state.counters["fft_points"] = N;
}
BENCHMARK(EquivalentLinear)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void LinearResponse(benchmark::State& state) {
  const Column c;
  const eql::MotionSpectrum spectrum =
      eql::motionSpectrum(c.samples(), kDT, eql::paddedLength(kPoints, kDT, c.sublayers));
  const eql::LinearColumn linear = eql::smallStrainColumn(c.sublayers, c.bedrock);
  for (auto _ : state) {
    const eql::LinearResponse response =
        eql::linearResponse(linear, eql::InputMotion::Outcrop, spectrum,
                            eql::ResponseDetail::Strains, static_cast<int32_t>(state.range(0)));
    benchmark::DoNotOptimize(response.peakStrain.data());
  }
}
BENCHMARK(LinearResponse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void SimplifiedExcitation(benchmark::State& state) {
  const Column c;
  for (auto _ : state) {
    const auto excitation = std::make_unique<terraquake::excitation::ExcitationData>(
        terraquake::excitation::analyseExcitation(
            *c.accelerogram, c.analysisCase->motion,
            terraquake::excitation::periodGrid(c.analysisCase->spectrumRange)));
    benchmark::DoNotOptimize(excitation->Te);
  }
}
BENCHMARK(SimplifiedExcitation)->Unit(benchmark::kMillisecond);

void SimplifiedSiteResponse(benchmark::State& state) {
  const Column c;
  const auto excitation = std::make_unique<terraquake::excitation::ExcitationData>(
      terraquake::excitation::analyseExcitation(
          *c.accelerogram, c.analysisCase->motion,
          terraquake::excitation::periodGrid(c.analysisCase->spectrumRange)));
  const terraquake::excitation::PeriodGrid grid =
      terraquake::excitation::periodGrid(c.analysisCase->spectrumRange);
  for (auto _ : state) {
    const auto response = std::make_unique<terraquake::run::SiteResponse>(
        terraquake::run::computeSiteResponse(*c.analysisCase, grid, *excitation, excitation->Te,
                                             excitation->N));
    benchmark::DoNotOptimize(response->factors.Aa);
  }
}
BENCHMARK(SimplifiedSiteResponse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
