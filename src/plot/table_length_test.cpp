#include "plot/table_length.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"
#include "textio/input_stream.h"

namespace terraquake::plot {
namespace {

namespace fs = std::filesystem;

// Where the case file of a run is looked for: in the folder the run worked in, found by taking the
// results file's name as the run gave it off the name given here.
TEST(TableLength, CaseFilePath) {
  struct Case {
    std::string resultsPath;  // as given to the plot
    RunFileNames names;       // as the results file gives them
    std::string expected;
    std::string_view why;
  };
  const std::vector<Case> cases = {
      {"site.res", {"site.case", "site.res", ""}, "site.case", "all in the current folder"},
      {"runs/site.res", {"site.case", "site.res", ""}, "runs/site.case", "the run's folder"},
      {"runs/out/site.res",
       {"site.case", "out/site.res", ""},
       "runs/site.case",
       "the results file in a folder of the run's"},
      {"runs/site.res",
       {"cases/a.case", "site.res", ""},
       "runs/cases/a.case",
       "the case file in a folder of the run's"},
      {"./runs/./site.res", {"site.case", "site.res", ""}, "runs/site.case", "dots left out"},
      {"runs/copy.res",
       {"site.case", "site.res", ""},
       "runs/site.case",
       "renamed since: its own folder"},
      {"runs/site.res",
       {"site.case", "out/site.res", ""},
       "runs/site.case",
       "moved since: its own folder"},
      {"a/x/site.res",
       {"site.case", "../x/site.res", ""},
       "a/x/site.case",
       "named through the parent folder: its own folder"},
      {"runs/site.res",
       {"site.case", "/data/site.res", ""},
       "runs/site.case",
       "named by an absolute name: its own folder"},
      {"runs/site.res",
       {"/data/site.case", "site.res", ""},
       "/data/site.case",
       "an absolute case name as it stands"},
      {"/data/runs/site.res",
       {"site.case", "site.res", ""},
       "/data/runs/site.case",
       "an absolute results name here"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(caseFilePath(c.resultsPath, c.names), c.expected) << c.why;
  }
}

// A table of periods as the spectra file prints them (F12.6), read back as floats.
std::unique_ptr<SpectraTable> tableOf(const std::vector<float>& periods) {
  auto table = std::make_unique<SpectraTable>();
  for (const float T : periods) table->rows[static_cast<std::size_t>(table->rowCount++)].Tstr = T;
  return table;
}

// The rows against a grid of 0, 0.02, 0.04 and 0.06 s (T_j + 0.02 s in single precision, printed
// with six decimals).
TEST(TableLength, CompareWithGrid) {
  const excitation::PeriodGrid grid{4, 0.0f, 0.02f};
  struct Case {
    std::vector<float> periods;
    TableLength length;
    int32_t row;
    std::string_view why;
  };
  const std::vector<Case> cases = {
      {{0.0f, 0.02f, 0.04f, 0.06f}, TableLength::Whole, 0, "every period"},
      {{0.0f, 0.02f, 0.04f}, TableLength::CutShort, 0, "one row short"},
      {{}, TableLength::CutShort, 0, "the heading alone"},
      {{0.0f, 0.025f}, TableLength::OtherGrid, 2, "another step"},
      {{0.01f, 0.03f}, TableLength::OtherGrid, 1, "another start"},
      {{0.0f, 0.02f, 0.04f, 0.06f, 0.08f}, TableLength::OtherGrid, 5, "a row more"},
      {{0.0f, 0.020001f}, TableLength::OtherGrid, 2, "one in the sixth decimal"},
  };
  for (const Case& c : cases) {
    const auto table = tableOf(c.periods);
    const GridComparison comparison = compareWithGrid(*table, grid);
    EXPECT_EQ(comparison.length, c.length) << c.why;
    EXPECT_EQ(comparison.row, c.row) << c.why;
  }
  // An empty grid has its empty table.
  EXPECT_EQ(compareWithGrid(*tableOf({}), excitation::PeriodGrid{}).length, TableLength::Whole);
}

// A period is compared as printed: 1/3 s is 0.333333 in the file, not the float nearest 1/3.
TEST(TableLength, PeriodsComparedAsPrinted) {
  const excitation::PeriodGrid grid{2, 0.0f, 1.0f / 3.0f};
  EXPECT_EQ(compareWithGrid(*tableOf({0.0f, 0.333333f}), grid).length, TableLength::Whole);
  EXPECT_EQ(compareWithGrid(*tableOf({0.0f, 1.0f / 3.0f}), grid).length, TableLength::OtherGrid);
}

TEST(TableLength, RunFileNames) {
  const std::string results =
      "\r\n*** TERRAQUAKE V2 RESULTS FILE ***\r\n\r\n\r\n* Analysis Files *\r\n"
      "  - Input file:   my site.case                  \r\n"
      "  - Accelerogram: bedrock-motion.txt            \r\n"
      "  - Results file: out/site.res                  \r\n"
      "  - Spectra file: out/site.spc                  \r\n";
  textio::InputStream input(results);
  RunFileNames names;
  std::string error;
  ASSERT_TRUE(readRunFileNames(input, "site.res", names, error)) << error;
  EXPECT_EQ(names.caseFile, "my site.case");
  EXPECT_EQ(names.resultsFile, "out/site.res");

  textio::InputStream fragment(std::string_view("  - Predominant excitation period Te\r\n"));
  ASSERT_TRUE(readRunFileNames(fragment, "part.res", names, error)) << error;
  EXPECT_EQ(names.caseFile, "");
  EXPECT_EQ(names.resultsFile, "");
}

class CaseRange : public test_support::ScratchFolderTest {
 protected:
  CaseRange() : ScratchFolderTest(::testing::TempDir() + "table_length_") {}
};

// The range of a case file, by the program's reader; a missing one is not left behind empty.
TEST_F(CaseRange, ReadOrRefused) {
  test_support::writeFileMakingFolders(
      dir_ / "a folder" / "it's.case",
      "NUMBER OF LAYERS (INCLUDING BEDROCK)\r\n       1\r\n"
      " No    H(m) Nspt Sand/Clay Vs(m/sec)\r\n  1            0     X        850.00\r\n"
      "ACCELEROGRAM FILE NAME\r\nbedrock-motion.txt            \r\n"
      "NUMBER OF DATA POINTS\r\n    2400\r\nDT (sec)\r\n 0.01000\r\n"
      "MAXIMUM ACCELERATION FOR RESCALING (g)\r\n  0.2500\r\n"
      "RATIO FOR NUMBER OF CYCLES\r\n   0.650\r\n"
      "SPECTRA WILL BE CALCULATED FOR TMIN,TMAX,TSTEP (sec)\r\n   0.010   3.500   0.025\r\n");
  cases::SpectrumRange range;
  std::string problem;
  ASSERT_TRUE(
      readCaseRange(test_support::utf8Name(dir_ / "a folder" / "it's.case"), range, problem))
      << problem;
  EXPECT_EQ(range.Tmin, 0.01f);
  EXPECT_EQ(range.Tmax, 3.5f);
  EXPECT_EQ(range.Tstep, 0.025f);

  EXPECT_FALSE(readCaseRange(test_support::utf8Name(dir_ / "none.case"), range, problem));
  EXPECT_EQ(problem, "there is no such file");
  EXPECT_FALSE(fs::exists(dir_ / "none.case"));

  test_support::writeFile(dir_ / "short.case", "NUMBER OF LAYERS (INCLUDING BEDROCK)\r\n");
  EXPECT_FALSE(readCaseRange(test_support::utf8Name(dir_ / "short.case"), range, problem));
  EXPECT_EQ(problem, "terraquake: severe (24): end-of-file during read, unit 5, file short.case");
}

}  // namespace
}  // namespace terraquake::plot
