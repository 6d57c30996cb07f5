#include "eql/equivalent_linear.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace terraquake::eql {
namespace {

// The longest padded record (2^22 points): a bound for an undamped column.
constexpr int32_t kLongestPadding = 1 << 22;
constexpr double kLeastRingingDamping = 0.02;

// |new - old| / old in %; a change from 0 to 0 is none.
double relativeChange(double oldValue, double newValue) {
  if (oldValue == 0.0) return newValue == 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
  return std::fabs(newValue - oldValue) / oldValue * 100.0;
}

}  // namespace

int32_t paddedLength(int32_t pointCount, double DT, const std::vector<Sublayer>& sublayers) {
  double travelTime = 0.0;
  double leastDamping = std::numeric_limits<double>::infinity();
  for (const Sublayer& sublayer : sublayers) {
    travelTime += sublayer.h / sublayer.Vs;
    leastDamping = std::min(leastDamping, sublayerCurve(sublayer, 0.0).damping / 100.0);
  }
  const double xi = std::max(leastDamping, kLeastRingingDamping);
  double ringing = 0.0;
  if (travelTime > 0.0) {
    const double f0 = 1.0 / (4.0 * travelTime);
    ringing = std::log(100.0) / (2.0 * std::numbers::pi * f0 * xi);
  }
  const double needed = static_cast<double>(pointCount) + std::ceil(ringing / DT);
  // The smallest 4 x 2^a 3^b 5^c at least `needed`: the FFT's radices, and an even length for
  // its packed real transforms.
  int64_t best = kLongestPadding;
  for (int64_t p5 = 4; p5 < best; p5 *= 5) {
    for (int64_t p3 = p5; p3 < best; p3 *= 3) {
      int64_t N = p3;
      while (N < best && static_cast<double>(N) < needed) N *= 2;
      best = std::min(best, N);
    }
  }
  return static_cast<int32_t>(best);
}

LinearColumn smallStrainColumn(const std::vector<Sublayer>& sublayers, const HalfSpace& bedrock) {
  LinearColumn column;
  column.bedrock = bedrock;
  for (const Sublayer& sublayer : sublayers) {
    const CurveValue start = sublayerCurve(sublayer, 0.0);
    column.layers.push_back(
        {sublayer.h, sublayer.rho, sublayer.Gmax * start.modulusRatio, start.damping / 100.0});
  }
  return column;
}

EquivalentLinearResult iterate(const std::vector<Sublayer>& sublayers, const HalfSpace& bedrock,
                               const MotionSpectrum& spectrum, const IterationOptions& options) {
  EquivalentLinearResult result;
  LinearColumn column = smallStrainColumn(sublayers, bedrock);
  const std::size_t M = sublayers.size();
  ResponseSolver solver(spectrum, M, options.threads);
  LinearResponse& response = result.response;
  for (int32_t k = 1; k <= options.maxIterations; ++k) {
    solver.strains(column, options.motion, response);
    Iteration iteration;
    iteration.steps.resize(M);
    for (std::size_t m = 0; m < M; ++m) {
      SublayerStep& step = iteration.steps[m];
      step.G = column.layers[m].G;
      step.damping = column.layers[m].xi * 100.0;
      step.peakStrain = response.peakStrain[m] * 100.0;
      step.effectiveStrain = options.strainRatio.ratio * step.peakStrain;
      const CurveValue value = sublayerCurve(sublayers[m], step.effectiveStrain);
      step.newG = sublayers[m].Gmax * value.modulusRatio;
      step.newDamping = value.damping;
      step.GChange = relativeChange(step.G, step.newG);
      step.dampingChange = relativeChange(step.damping, step.newDamping);
      iteration.largestChange =
          std::max({iteration.largestChange, step.GChange, step.dampingChange});
    }
    result.iterations.push_back(iteration);
    if (iteration.largestChange < options.tolerance) {
      result.converged = true;
      break;
    }
    if (k == options.maxIterations) break;
    for (std::size_t m = 0; m < M; ++m) {
      column.layers[m].G = iteration.steps[m].newG;
      column.layers[m].xi = iteration.steps[m].newDamping / 100.0;
    }
  }
  if (!result.converged && !result.iterations.empty()) {
    const Iteration& last = result.iterations.back();
    for (std::size_t m = 0; m < M; ++m) {
      const SublayerStep& step = last.steps[m];
      if (step.GChange < options.tolerance && step.dampingChange < options.tolerance) continue;
      if (result.unconverged.empty() || result.unconverged.back().layer != sublayers[m].layer) {
        result.unconverged.push_back({sublayers[m].layer, 0.0, 0.0});
      }
      UnconvergedLayer& layer = result.unconverged.back();
      layer.GChange = std::max(layer.GChange, step.GChange);
      layer.dampingChange = std::max(layer.dampingChange, step.dampingChange);
    }
  }
  // The last response is that of the final properties: only its details are left to compute.
  result.column = column;
  solver.details(response);
  return result;
}

}  // namespace terraquake::eql
