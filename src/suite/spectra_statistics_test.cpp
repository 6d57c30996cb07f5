#include "suite/spectra_statistics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace terraquake::suite {
namespace {

TEST(SpectraStatistics, NearestRanks) {
  // Values 10, 20, ... n x 10: the value is ten times the rank, ceil(p n / 100) by hand.
  struct Rank {
    int32_t n;
    int32_t p;
    int64_t value;
  };
  const Rank cases[] = {
      {1, 16, 10},      {1, 84, 10},     // one motion: every percentile is its value
      {2, 16, 10},      {2, 84, 20},     // 0.32 -> 1, 1.68 -> 2: the smallest and the largest
      {6, 16, 10},      {6, 84, 60},     // 0.96 -> 1, 5.04 -> 6: still the smallest and the largest
      {7, 16, 20},      {7, 84, 60},     // 1.12 -> 2, 5.88 -> 6: the first count inside the suite
      {7, 50, 40},      {25, 16, 40},    // 3.5 -> 4; 4 exactly
      {25, 84, 210},    {100, 16, 160},  // 21 exactly; 16 exactly
      {100, 100, 1000},
  };
  for (const Rank& c : cases) {
    std::vector<int64_t> sorted;
    for (int32_t k = 1; k <= c.n; ++k) sorted.push_back(10 * k);
    EXPECT_EQ(nearestRank(sorted, c.p), c.value) << c.n << " values, p" << c.p;
  }
}

TEST(SpectraStatistics, OneColumnAtOneTwoAndSevenMotions) {
  struct Expected {
    std::vector<int64_t> values;  // millionths, in the order of the runs
    int64_t mean, median, p16, p84;
    float geomean;
    bool hasSigma;
    float sigmaLn;
  };
  // By hand; the geometric mean and sigma_ln by a 60-digit decimal evaluation, rounded to binary32.
  const Expected cases[] = {
      {{250000}, 250000, 250000, 250000, 250000, 0.25f, false, 0.0f},
      // ln 0.5 = -ln 2: geometric mean 1; sigma_ln = sqrt(2 (ln 2)^2 / 1) = 0.98025814...
      {{500000, 2000000}, 1250000, 1250000, 500000, 2000000, 1.0f, true, 0.980258167f},
      // Two middle values a millionth apart: the median's half goes away from zero; the geometric
      // mean 1.3721705 is held as the float 1.37217045.
      {{1372171, 1372170}, 1372171, 1372171, 1372170, 1372171, 1.37217045f, true, 5.15319925e-7f},
      // Seven motions: the 16th percentile is the 2nd smallest, the 84th the 6th.
      {{412345, 287654, 512000, 333333, 250001, 700707, 398765},
       413544,
       398765,
       287654,
       512000,
       0.391674191f,
       true,
       0.350220025f},
      // A value of 0: the geometric mean is 0, and there is no sigma_ln.
      {{0, 100000, 300000}, 133333, 100000, 0, 300000, 0.0f, false, 0.0f},
      // Negative values (no spectrum has them) round their halves away from zero as well.
      {{-1, -2}, -2, -2, -2, -1, 0.0f, false, 0.0f},
  };
  for (const Expected& c : cases) {
    const ColumnStatistics s = columnStatistics(c.values);
    const std::string which =
        std::to_string(c.values.size()) + " values from " + std::to_string(c.values.front());
    EXPECT_EQ(s.mean, c.mean) << which;
    EXPECT_EQ(s.median, c.median) << which;
    EXPECT_EQ(s.p16, c.p16) << which;
    EXPECT_EQ(s.p84, c.p84) << which;
    EXPECT_EQ(s.geomean, c.geomean) << which;
    ASSERT_EQ(s.sigmaLn.has_value(), c.hasSigma) << which;
    if (c.hasSigma) {
      EXPECT_EQ(*s.sigmaLn, c.sigmaLn) << which;
    }
  }
}

const std::string kHeading = "   Tstr(sec) PSA-bedrock PSA-surface         Asa        Asa*\r\n";

// Two runs' spectra files of two periods each.
SuiteSpectra twoRuns() {
  SuiteSpectra spectra;
  std::string error;
  EXPECT_TRUE(addSpectraFile(kHeading +
                                 "    0.000000    0.250000    0.343043    1.372171    1.000000\r\n"
                                 "    0.020000    0.500000    2.000000    0.500000    1.004330\r\n",
                             spectra, error))
      << error;
  EXPECT_TRUE(addSpectraFile(kHeading +
                                 "    0.000000    0.250001    0.343044    1.372170    1.000000\r\n"
                                 "    0.020000    2.000000    0.500000    2.000000    1.004331\r\n",
                             spectra, error))
      << error;
  return spectra;
}

TEST(SpectraStatistics, StatisticsFile) {
  std::string out;
  formatStatistics(twoRuns(), out);
  // By hand: the means and medians of two values, their halves away from zero; the 16th
  // percentile the smaller, the 84th the larger; the geometric means and sigma_ln as above.
  EXPECT_EQ(
      out,
      "Tstr(sec),PSA-bedrock mean,PSA-bedrock geomean,PSA-bedrock sigma_ln,PSA-bedrock median,"
      "PSA-bedrock p16,PSA-bedrock p84,PSA-surface mean,PSA-surface geomean,PSA-surface "
      "sigma_ln,PSA-surface median,PSA-surface p16,PSA-surface p84,Asa mean,Asa geomean,Asa "
      "sigma_ln,Asa median,Asa p16,Asa p84\r\n"
      "0.000000,0.250001,0.250001,0.000003,0.250001,0.250000,0.250001,"
      "0.343044,0.343044,0.000002,0.343044,0.343043,0.343044,"
      "1.372171,1.372170,0.000001,1.372171,1.372170,1.372171\r\n"
      "0.020000,1.250000,1.000000,0.980258,1.250000,0.500000,2.000000,"
      "1.250000,1.000000,0.980258,1.250000,0.500000,2.000000,"
      "1.250000,1.000000,0.980258,1.250000,0.500000,2.000000\r\n");

  // One run: its values, and no sigma_ln.
  SuiteSpectra one;
  std::string error;
  ASSERT_TRUE(addSpectraFile(
      kHeading + "    0.100000    0.000001   12.345678    1.000000    1.000000\r\n", one, error));
  out.clear();
  formatStatistics(one, out);
  EXPECT_EQ(out.substr(out.find("\r\n") + 2),
            "0.100000,0.000001,0.000001,,0.000001,0.000001,0.000001,"
            "12.345678,12.345678,,12.345678,12.345678,12.345678,"
            "1.000000,1.000000,,1.000000,1.000000,1.000000\r\n");

  out.clear();
  formatStatistics(SuiteSpectra{}, out);
  EXPECT_EQ(out, "") << "no run completed";
}

TEST(SpectraStatistics, MedianAndGeometricMeanInTheSpectraLayout) {
  const SuiteSpectra spectra = twoRuns();
  std::string median;
  formatMedianSpectra(spectra, median);
  EXPECT_EQ(median, kHeading +
                        "    0.000000    0.250001    0.343044    1.372171    1.000000\r\n"
                        "    0.020000    1.250000    1.250000    1.250000    1.004331\r\n");
  std::string geomean;
  formatGeomeanSpectra(spectra, geomean);
  EXPECT_EQ(geomean, kHeading +
                         "    0.000000    0.250001    0.343044    1.372170    1.000000\r\n"
                         "    0.020000    1.000000    1.000000    1.000000    1.004331\r\n");
  std::string none;
  formatMedianSpectra(SuiteSpectra{}, none);
  formatGeomeanSpectra(SuiteSpectra{}, none);
  EXPECT_EQ(none, "");
}

}  // namespace
}  // namespace terraquake::suite
