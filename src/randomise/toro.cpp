#include "randomise/toro.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace terraquake::randomise {
namespace {

// ln 2 split so that k ln2Hi is exact for the exponents of double (|k| < 2^11).
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kPi = 3.14159265358979323846;

// Toro (1995), Table 5: sigma_lnV, rho_0, rho_200, Delta (m), b, d_0 (m) by generic site class.
// The USGS classes by Vs30: A above 750 m/s, B 360 to 750, C 180 to 360, D below 180.
// Second source: the Strata Technical Manual (Kottke, Wang and Rathje), its table of Toro's
// coefficients, in both the earlier and the later text: every value and the class bounds agree.
// geomatrix-cd's rho_0 is 0.99 there, where this table had 0.97 from no source on record (the
// value of the row usgs-b above it): it takes the published 0.99.
constexpr std::array<ToroParameters, 8> kToroTable = {{
    {"usgs-a", 0.36, 0.95, 0.42, 3.4, 0.063, 0.0},
    {"usgs-b", 0.27, 0.97, 1.00, 3.8, 0.293, 0.0},
    {"usgs-c", 0.31, 0.99, 0.98, 3.9, 0.344, 0.0},
    {"usgs-d", 0.37, 0.00, 0.50, 5.0, 0.744, 0.0},
    {"usgs-ab", 0.35, 0.95, 1.00, 4.2, 0.138, 0.0},
    {"usgs-cd", 0.36, 0.99, 1.00, 3.9, 0.293, 0.0},
    {"geomatrix-ab", 0.46, 0.96, 0.96, 13.1, 0.095, 0.0},
    {"geomatrix-cd", 0.38, 0.99, 1.00, 8.0, 0.160, 0.0},
}};

// The layering model's rate lambda(d) = c3 (d + c1)^c2 per metre.
// Second source: the same manual gives a (d + b)^c with a = 1.98, b = 10.86, c = -0.89, and mean
// layer thicknesses 1/lambda of 4.2 m at the surface and 59 m at 200 m, as these constants give.
constexpr double kC1 = 10.86;  // m
constexpr double kC2 = -0.89;
constexpr double kC3 = 1.98;

double portablePow(double base, double exponent) {
  return portableExp(exponent * portableLog(base));
}

// The depth below which the depth correlation stays at rho_200 (m).
constexpr double kDepthCorrelationLimit = 200.0;

}  // namespace

uint64_t SplitMix64::next() {
  state += 0x9e3779b97f4a7c15ULL;
  uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

double SplitMix64::uniform() {
  // The top 53 bits, offset by half a step: (k + 0.5) / 2^53 lies in (0, 1).
  return (static_cast<double>(next() >> 11) + 0.5) * 0x1.0p-53;
}

SplitMix64 stream(uint64_t seed, uint64_t site, uint64_t index) {
  // Each key passes through the mixer in turn, so that neighbouring sites and realisations start
  // far apart in the generator's sequence.
  SplitMix64 mixer{seed};
  SplitMix64 siteMixer{mixer.next() ^ site};
  SplitMix64 indexMixer{siteMixer.next() ^ index};
  return SplitMix64{indexMixer.next()};
}

double standardNormal(SplitMix64& rng) {
  const double u1 = rng.uniform();
  const double u2 = rng.uniform();
  return std::sqrt(-2.0 * portableLog(u1)) * cosTwoPi(u2);
}

// ln x = e ln 2 + ln m with m in [sqrt(1/2), sqrt(2)), and ln m = 2 atanh(s), s = (m - 1)/(m + 1),
// |s| <= 0.1716: the series 2 (s + s^3/3 + s^5/5 + ...) to s^27 leaves under 1e-20.
double portableLog(double x) {
  int e = 0;
  double m = std::frexp(x, &e);
  if (m < 0.70710678118654752440) {
    m *= 2.0;
    e -= 1;
  }
  const double s = (m - 1.0) / (m + 1.0);
  const double s2 = s * s;
  double series = 0.0;
  for (int k = 13; k >= 1; --k) series = (series + 1.0 / (2 * k + 1)) * s2;
  const double lnM = 2.0 * s * (1.0 + series);
  return (e * kLn2Hi + lnM) + e * kLn2Lo;
}

// exp x = 2^k exp r with k the nearest integer to x / ln 2 and |r| <= ln 2 / 2: the Taylor series
// of exp r to r^22 / 22! leaves under 1e-21.
double portableExp(double x) {
  const double k = std::nearbyint(x / 0.69314718055994530942);
  const double r = (x - k * kLn2Hi) - k * kLn2Lo;
  double sum = 1.0;
  for (int n = 22; n >= 1; --n) sum = 1.0 + sum * r / n;
  return std::ldexp(sum, static_cast<int>(k));
}

// cos(2 pi u) by the symmetries of the circle down to an angle in [0, pi/4], then the Taylor series
// of cos or sin there (to the 24th power: under 1e-22).
double cosTwoPi(double u) {
  double v = u - std::floor(u);  // [0, 1)
  if (v > 0.5) v = 1.0 - v;      // cos is even about 0.5
  double sign = 1.0;
  if (v > 0.25) {  // cos(2 pi v) = -cos(2 pi (0.5 - v))
    v = 0.5 - v;
    sign = -1.0;
  }
  // Now v in [0, 0.25]: the angle 2 pi v in [0, pi/2].
  const bool useSine = v > 0.125;  // cos(theta) = sin(pi/2 - theta)
  const double theta = 2.0 * kPi * (useSine ? 0.25 - v : v);
  const double t2 = theta * theta;
  double series = 0.0;
  if (useSine) {
    for (int n = 23; n >= 3; n -= 2) series = (1.0 - series) * t2 / (n * (n - 1));
    return sign * theta * (1.0 - series);
  }
  for (int n = 24; n >= 2; n -= 2) series = (1.0 - series) * t2 / (n * (n - 1));
  return sign * (1.0 - series);
}

std::optional<ToroParameters> toroParameters(std::string_view name) {
  for (const ToroParameters& parameters : kToroTable) {
    if (parameters.name == name) return parameters;
  }
  return std::nullopt;
}

std::vector<std::string_view> toroClassNames() {
  std::vector<std::string_view> names;
  for (const ToroParameters& parameters : kToroTable) names.push_back(parameters.name);
  return names;
}

double interLayerCorrelation(const ToroParameters& p, double d, double t) {
  // Depth correlation rho_d, constant below 200 m.
  const double rhoD =
      d <= kDepthCorrelationLimit ? p.rho200 * portablePow((d + p.d0) / (200.0 + p.d0), p.b)
                                  : p.rho200;
  // Thickness correlation rho_t.
  const double rhoT = p.rho0 * portableExp(-t / p.Delta);
  return (1.0 - rhoD) * rhoT + rhoD;
}

std::vector<double> deviates(const std::vector<double>& depths, const ToroParameters& parameters,
                             SplitMix64& rng) {
  std::vector<double> Z;
  for (std::size_t i = 0; i < depths.size(); ++i) {
    const double e = standardNormal(rng);
    if (i == 0) {
      Z.push_back(e);
      continue;
    }
    const double t = depths[i] - depths[i - 1];
    const double rho = interLayerCorrelation(parameters, depths[i], t);
    Z.push_back(rho * Z[i - 1] + std::sqrt(1.0 - rho * rho) * e);
  }
  return Z;
}

std::vector<Layer> realise(const std::vector<Layer>& median, const ToroParameters& parameters,
                           uint64_t seed, uint64_t site, uint64_t index, const Options& options,
                           int32_t maxSoilLayers) {
  if (median.empty()) return {};
  SplitMix64 rng = stream(seed, site, index);
  const std::size_t soilLayers = median.size() - 1;
  double Htot = 0.0;
  for (std::size_t i = 0; i < soilLayers; ++i) Htot += median[i].H;

  // The layers' heights: the median's, or a draw of the interfaces over [0, Htot] by the
  // layering model's non-homogeneous Poisson process (the cumulative rate
  // Lambda(d) = c3/(c2 + 1) [(d + c1)^(c2 + 1) - c1^(c2 + 1)] inverted at unit-rate arrivals).
  std::vector<double> heights;
  if (options.layering == Layering::Kept) {
    for (std::size_t i = 0; i < soilLayers; ++i) heights.push_back(median[i].H);
  } else if (Htot > 0.0) {
    const double a = kC2 + 1.0;
    const double c1a = portablePow(kC1, a);
    double arrivals = 0.0;
    double top = 0.0;
    while (static_cast<int32_t>(heights.size()) + 1 < maxSoilLayers) {
      arrivals += -portableLog(rng.uniform());
      const double depth = portablePow(a * arrivals / kC3 + c1a, 1.0 / a) - kC1;
      if (!(depth < Htot)) break;
      heights.push_back(depth - top);
      top = depth;
    }
    heights.push_back(Htot - top);
  }

  // The median velocity at each new layer's middle: that of the median layer holding it.
  std::vector<double> middles;
  std::vector<double> medians;
  double top = 0.0;
  std::size_t holder = 0;
  double holderBottom = soilLayers > 0 ? median[0].H : 0.0;
  for (const double H : heights) {
    const double middle = top + H / 2.0;
    while (holder + 1 < soilLayers && middle > holderBottom) {
      ++holder;
      holderBottom += median[holder].H;
    }
    middles.push_back(middle);
    medians.push_back(median[holder].Vs);
    top += H;
  }

  const std::vector<double> Z = deviates(middles, parameters, rng);
  std::vector<Layer> layers;
  for (std::size_t i = 0; i < heights.size(); ++i) {
    double z = Z[i];
    if (options.truncation > 0.0) z = std::fmax(-options.truncation, std::fmin(options.truncation, z));
    layers.push_back({heights[i], medians[i] * portableExp(parameters.sigmaLnV * z)});
  }
  layers.push_back({0.0, median.back().Vs});
  return layers;
}

}  // namespace terraquake::randomise
