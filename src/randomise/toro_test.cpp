#include "randomise/toro.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace terraquake::randomise {
namespace {

double ulps(double a, double b) { return std::fabs(a - b) / std::fabs(std::nextafter(b, 2 * b) - b); }

// The portable functions against the C library's, over their working ranges.
TEST(PortableFunctions, WithinTwoUlpOfTheLibrary) {
  SplitMix64 rng{12345};
  for (int i = 0; i < 20000; ++i) {
    const double u = rng.uniform();
    const double x = std::ldexp(u + 0.5, static_cast<int>(i % 200) - 100);
    EXPECT_LE(ulps(portableLog(x), std::log(x)), 2.0) << x;
    const double y = (u - 0.5) * 1400.0;
    EXPECT_LE(ulps(portableExp(y), std::exp(y)), 2.0) << y;
    // Against cos in extended precision (the double product 2 pi u alone is off by up to 1e-15
    // near u = 1); absolutely, since a relative measure means nothing near cos = 0.
    const long double angle = 2.0L * 3.141592653589793238462643383279502884L * u;
    EXPECT_NEAR(cosTwoPi(u), static_cast<double>(std::cos(angle)), 2.5e-16) << u;
  }
  EXPECT_EQ(portableLog(1.0), 0.0);
  EXPECT_EQ(portableExp(0.0), 1.0);
  EXPECT_EQ(cosTwoPi(0.0), 1.0);
  EXPECT_EQ(cosTwoPi(0.5), -1.0);
}

// SplitMix64 from state 0: the published first outputs of the generator.
TEST(Generator, KnownSequence) {
  SplitMix64 rng{0};
  EXPECT_EQ(rng.next(), 0xe220a8397b1dcdafULL);
  EXPECT_EQ(rng.next(), 0x6e789e6aa1b965f4ULL);
  EXPECT_EQ(rng.next(), 0x06c45d188009454fULL);
}

// Every class as the Strata Technical Manual's table of Toro's coefficients prints it (a second
// listing of Toro's Table 5): sigma_lnV, rho_0, rho_200, Delta, b, d_0.
TEST(ToroTable, PublishedClasses) {
  const struct {
    const char* name;
    double sigmaLnV, rho0, rho200, Delta, b, d0;
  } kPublished[] = {
      {"usgs-a", 0.36, 0.95, 0.42, 3.4, 0.063, 0.0},
      {"usgs-b", 0.27, 0.97, 1.00, 3.8, 0.293, 0.0},
      {"usgs-c", 0.31, 0.99, 0.98, 3.9, 0.344, 0.0},
      {"usgs-d", 0.37, 0.00, 0.50, 5.0, 0.744, 0.0},
      {"usgs-ab", 0.35, 0.95, 1.00, 4.2, 0.138, 0.0},
      {"usgs-cd", 0.36, 0.99, 1.00, 3.9, 0.293, 0.0},
      {"geomatrix-ab", 0.46, 0.96, 0.96, 13.1, 0.095, 0.0},
      {"geomatrix-cd", 0.38, 0.99, 1.00, 8.0, 0.160, 0.0},
  };
  for (const auto& row : kPublished) {
    const auto p = toroParameters(row.name);
    ASSERT_TRUE(p.has_value()) << row.name;
    EXPECT_EQ(p->sigmaLnV, row.sigmaLnV) << row.name;
    EXPECT_EQ(p->rho0, row.rho0) << row.name;
    EXPECT_EQ(p->rho200, row.rho200) << row.name;
    EXPECT_EQ(p->Delta, row.Delta) << row.name;
    EXPECT_EQ(p->b, row.b) << row.name;
    EXPECT_EQ(p->d0, row.d0) << row.name;
  }
  EXPECT_FALSE(toroParameters("usgs-e").has_value());
  const auto c = toroParameters("usgs-c");
  // rho at d = 200 m, t = 0: (1 - 0.98) 0.99 + 0.98.
  EXPECT_NEAR(interLayerCorrelation(*c, 200.0, 0.0), 0.02 * 0.99 + 0.98, 1e-15);
  // At d = 10 m, t = 3.9 m: rho_d = 0.98 (10/200)^0.344, rho_t = 0.99 / e.
  const double rhoD = 0.98 * std::pow(0.05, 0.344);
  EXPECT_NEAR(interLayerCorrelation(*c, 10.0, 3.9), (1 - rhoD) * 0.99 / std::exp(1.0) + rhoD,
              1e-14);
}

std::vector<Layer> fiveLayers() {
  return {{2.0, 150.0}, {4.0, 200.0}, {6.0, 260.0}, {8.0, 330.0}, {10.0, 420.0}, {0.0, 900.0}};
}

// Over 10,000 realisations without truncation, ln(Vs / median) of each layer has the model's mean
// 0 and standard deviation sigma_lnV, and neighbouring layers the model's correlation, each within
// four standard errors of its sample estimate.
TEST(Realisations, SampleMomentsMatchTheModel) {
  const ToroParameters p = *toroParameters("usgs-c");
  const std::vector<Layer> median = fiveLayers();
  constexpr int n = 10000;
  const Options options{Layering::Kept, 0.0};
  std::vector<std::vector<double>> lnRatio(5);
  for (int r = 0; r < n; ++r) {
    const std::vector<Layer> layers = realise(median, p, 2026, 7, r, options, 998);
    ASSERT_EQ(layers.size(), 6u);
    EXPECT_EQ(layers[5].Vs, 900.0);  // the half-space keeps its velocity
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(layers[i].H, median[i].H);
      lnRatio[i].push_back(std::log(layers[i].Vs / median[i].Vs));
    }
  }
  const double middles[] = {1.0, 4.0, 9.0, 16.0, 25.0};
  for (int i = 0; i < 5; ++i) {
    double sum = 0.0, sum2 = 0.0;
    for (const double v : lnRatio[i]) sum += v, sum2 += v * v;
    const double mean = sum / n;
    const double sd = std::sqrt(sum2 / n - mean * mean);
    EXPECT_NEAR(mean, 0.0, 4 * p.sigmaLnV / std::sqrt(n)) << i;
    EXPECT_NEAR(sd, p.sigmaLnV, 4 * p.sigmaLnV / std::sqrt(2.0 * n)) << i;
    if (i == 0) continue;
    double cross = 0.0;
    for (int r = 0; r < n; ++r) cross += lnRatio[i][r] * lnRatio[i - 1][r];
    const double correlation = cross / n / (p.sigmaLnV * p.sigmaLnV);
    const double rho = interLayerCorrelation(p, middles[i], middles[i] - middles[i - 1]);
    EXPECT_NEAR(correlation, rho, 4 * (1 - rho * rho) / std::sqrt(n) + 0.01) << i;
  }
}

TEST(Realisations, SameSeedSameProfilesAndTruncated) {
  const ToroParameters p = *toroParameters("usgs-d");
  const std::vector<Layer> median = fiveLayers();
  const Options options;
  for (uint64_t r = 0; r < 200; ++r) {
    const std::vector<Layer> a = realise(median, p, 99, 3, r, options, 998);
    const std::vector<Layer> b = realise(median, p, 99, 3, r, options, 998);
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].Vs, b[i].Vs);
    for (int i = 0; i < 5; ++i) {
      EXPECT_LE(std::fabs(std::log(a[i].Vs / median[i].Vs)), 2.0 * p.sigmaLnV * (1 + 1e-12));
    }
  }
  // Another site or realisation draws another profile.
  EXPECT_NE(realise(median, p, 99, 3, 0, options, 998)[0].Vs,
            realise(median, p, 99, 4, 0, options, 998)[0].Vs);
  EXPECT_NE(realise(median, p, 99, 3, 0, options, 998)[0].Vs,
            realise(median, p, 99, 3, 1, options, 998)[0].Vs);
}

// The layering model over a 30 m column: interfaces drawn with the expected count
// Lambda(30) = 1.98/0.11 [(40.86)^0.11 - 10.86^0.11], the heights adding up to the column's.
TEST(Realisations, RandomisedLayering) {
  const ToroParameters p = *toroParameters("usgs-c");
  const std::vector<Layer> median = {{10.0, 180.0}, {20.0, 300.0}, {0.0, 1000.0}};
  const Options options{Layering::Randomised, kTruncation};
  constexpr int n = 4000;
  double interfaces = 0.0;
  for (int r = 0; r < n; ++r) {
    const std::vector<Layer> layers = realise(median, p, 5, 1, r, options, 998);
    double total = 0.0;
    double top = 0.0;
    for (std::size_t i = 0; i + 1 < layers.size(); ++i) {
      EXPECT_GT(layers[i].H, 0.0);
      const double middle = top + layers[i].H / 2;
      const double medianVs = middle <= 10.0 ? 180.0 : 300.0;
      EXPECT_LE(std::fabs(std::log(layers[i].Vs / medianVs)), 2 * p.sigmaLnV * (1 + 1e-12));
      top += layers[i].H;
      total += layers[i].H;
    }
    EXPECT_NEAR(total, 30.0, 1e-9);
    interfaces += static_cast<double>(layers.size() - 2);
  }
  const double expected = 1.98 / 0.11 * (std::pow(40.86, 0.11) - std::pow(10.86, 0.11));
  // Poisson: the count's variance equals its mean.
  EXPECT_NEAR(interfaces / n, expected, 4 * std::sqrt(expected / n));
}

}  // namespace
}  // namespace terraquake::randomise
