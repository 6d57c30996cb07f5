#include "suite/mean_spectra.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace terraquake::suite {
namespace {

const std::string kHeading = "   Tstr(sec) PSA-bedrock PSA-surface         Asa        Asa*\r\n";

std::unique_ptr<SuiteSpectra> emptySums() {
  return std::make_unique<SuiteSpectra>();
}

std::string meanOf(const SuiteSpectra& sums) {
  std::string out;
  formatMeanSpectra(sums, out);
  return out;
}

TEST(MeanSpectra, MeanOfThePrintedValuesHalfAwayFromZero) {
  const std::unique_ptr<SuiteSpectra> sums = emptySums();
  std::string error;
  ASSERT_TRUE(addSpectraFile(kHeading +
                                 "    0.000000    0.250000    0.343043    1.372171    1.000000\r\n"
                                 "    0.020000    0.252046    0.347347    1.378112    1.004330\r\n"
                                 "    1.500000    0.100000   -0.100000   15.999998    3.000000\r\n",
                             *sums, error))
      << error;
  ASSERT_TRUE(addSpectraFile(kHeading +
                                 "    0.000000    0.250001    0.343044    1.372170    1.000000\r\n"
                                 "    0.020000    0.252047    0.347340    1.378112    1.004331\r\n"
                                 "    1.500000    0.100003   -0.100001   15.999999    2.000000\r\n",
                             *sums, error))
      << error;
  // By hand: (0.250000 + 0.250001) / 2 = 0.2500005 -> 0.250001, and so on; -0.1000005 ->
  // -0.100001; 15.9999985 -> 15.999999.
  EXPECT_EQ(meanOf(*sums), kHeading +
                               "    0.000000    0.250001    0.343044    1.372171    1.000000\r\n"
                               "    0.020000    0.252047    0.347344    1.378112    1.004331\r\n"
                               "    1.500000    0.100002   -0.100001   15.999999    2.500000\r\n");
  EXPECT_EQ(sums->fileCount, 2);
  EXPECT_EQ(sums->rowCount, 3);
  // Each printed value is held: the second file's Asa* of its third row.
  EXPECT_EQ(sums->value(1, 2, 3), 2000000);
  EXPECT_EQ(sums->value(0, 2, 1), -100000);
  EXPECT_EQ(sums->periods, (std::vector<float>{0.0f, 0.02f, 1.5f}));
}

TEST(MeanSpectra, ThreeFilesAndOne) {
  const std::unique_ptr<SuiteSpectra> sums = emptySums();
  std::string error;
  ASSERT_TRUE(addSpectraFile(
      kHeading + "    0.100000    0.000001    0.000001    2.000000    1.000000\r\n", *sums, error));
  EXPECT_EQ(meanOf(*sums),
            kHeading + "    0.100000    0.000001    0.000001    2.000000    1.000000\r\n");
  ASSERT_TRUE(addSpectraFile(
      kHeading + "    0.100000    0.000000    0.000001    1.000000    1.000000\r\n", *sums, error));
  ASSERT_TRUE(addSpectraFile(
      kHeading + "    0.100000    0.000000    0.000002    1.000000    1.000001\r\n", *sums, error));
  // 1/3 -> 0.000000; 4/3 -> 0.000001; 4/3 -> 1.333333; 3.000001/3 = 1.00000033 -> 1.000000.
  EXPECT_EQ(meanOf(*sums),
            kHeading + "    0.100000    0.000000    0.000001    1.333333    1.000000\r\n");
}

TEST(MeanSpectra, EmptyGridAndNoFile) {
  const std::unique_ptr<SuiteSpectra> sums = emptySums();
  EXPECT_EQ(meanOf(*sums), "");
  std::string error;
  ASSERT_TRUE(addSpectraFile(kHeading, *sums, error));
  ASSERT_TRUE(addSpectraFile(kHeading, *sums, error));
  EXPECT_EQ(meanOf(*sums), kHeading);
}

struct Refused {
  std::string text;
  const char* error;
};

TEST(MeanSpectra, RefusedFilesAddNothing) {
  const std::string row = "    0.000000    0.250000    0.343043    1.372171    1.000000\r\n";
  const std::string row2 = "    0.020000    0.252046    0.347347    1.378112    1.004330\r\n";
  const Refused cases[] = {
      {"", "the spectra file does not start with the spectra heading"},
      {"   Tstr(sec) PSA-bedrock\r\n" + row,
       "the spectra file does not start with the spectra heading"},
      {kHeading + row + "    0.020000    0.252046    0.347347    1.378112\r\n",
       "the spectra file's row 2 is not five F12.6 values"},
      {kHeading + row + row2 + "\r\n", "the spectra file's row 3 is not five F12.6 values"},
      {kHeading + row + "    0.020000    0.252046************    1.378112    1.004330\r\n",
       "the spectra file's row 2 is not five F12.6 values"},
      {kHeading + row + "    0.020000    0.252046         NaN         NaN         NaN\r\n",
       "the spectra file's row 2 holds a value that is not a finite number"},
      {kHeading + row + "    0.020000    0.252046    Infinity    Infinity    1.004330\r\n",
       "the spectra file's row 2 holds a value that is not a finite number"},
      {kHeading + row + "    0.020000    0.252046      1.0E30    1.378112    1.004330\r\n",
       "the spectra file's row 2 holds a value beyond F12.6"},
      {kHeading + row + "    0.040000    0.252046    0.347347    1.378112    1.004330\r\n",
       "the spectra file's row 2 is not on the period grid of the other runs"},
      {kHeading + row, "the spectra file has 1 rows, the other runs 2"},
      {kHeading + row + row2 + row2,
       "the spectra file's row 3 is not on the period grid of the other runs"},
  };
  for (const Refused& c : cases) {
    const std::unique_ptr<SuiteSpectra> sums = emptySums();
    std::string error;
    ASSERT_TRUE(addSpectraFile(kHeading + row + row2, *sums, error));
    EXPECT_FALSE(addSpectraFile(c.text, *sums, error)) << c.text;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(sums->fileCount, 1);
    EXPECT_EQ(meanOf(*sums), kHeading + row + row2);
  }
}

TEST(MeanSpectra, CapacityOfTheGrid) {
  std::string text = kHeading;
  for (int32_t j = 0; j < kMaxSpectraRows; ++j) {
    text += "    0.000000    0.250000    0.343043    1.372171    1.000000\r\n";
  }
  const std::unique_ptr<SuiteSpectra> sums = emptySums();
  std::string error;
  ASSERT_TRUE(addSpectraFile(text, *sums, error)) << error;
  EXPECT_EQ(sums->rowCount, kMaxSpectraRows);
  text += "    0.000000    0.250000    0.343043    1.372171    1.000000\r\n";
  EXPECT_FALSE(addSpectraFile(text, *sums, error));
  EXPECT_EQ(error, "the spectra file has more than 9999 rows");
}

}  // namespace
}  // namespace terraquake::suite
