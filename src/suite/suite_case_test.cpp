#include "suite/suite_case.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "support/test_support.h"

namespace terraquake::suite {
namespace {

namespace fs = std::filesystem;

using test_support::readFile;
using test_support::writeFile;

// A case as a hand-edited file may hold it: LF line ends, values off their columns, a derived
// velocity that is not the one the blow count gives, a DT with more decimals than F8.5.
const std::string kCase =
    "NUMBER OF LAYERS (INCLUDING BEDROCK)\n"
    "3\n"
    " No    H(m) Nspt Sand/Clay Vs(m/sec)\n"
    "1 3.0 8 S 999.0\n"
    "2 5.5 0 X 224.72\n"
    "3 0 X 850\n"
    "ACCELEROGRAM FILE NAME\n"
    "'old motion.txt'\n"
    "NUMBER OF DATA POINTS\n"
    "2400\n"
    "DT (sec)\n"
    "0.01\n"
    "MAXIMUM ACCELERATION FOR RESCALING (g)\n"
    "0.25\n"
    "RATIO FOR NUMBER OF CYCLES\n"
    "0.65\n"
    "SPECTRA WILL BE CALCULATED FOR TMIN,TMAX,TSTEP (sec)\n"
    "0.0, 3.0, 0.02\n";

class SuiteCase : public test_support::ScratchFolderTest {
 protected:
  SuiteCase()
      : ScratchFolderTest((fs::temp_directory_path() / "terraquake-suite-case-").string()) {}
};

TEST_F(SuiteCase, ReadsWithTheProgramsReaderFromAnyFolder) {
  fs::create_directories(dir_ / "a folder");
  writeFile(dir_ / "a folder" / "it's, a case", kCase);
  const auto analysisCase = std::make_unique<cases::AnalysisCase>();
  std::string error;
  ASSERT_TRUE(readCaseFile((dir_ / "a folder" / "it's, a case").string(), *analysisCase, error))
      << error;
  EXPECT_EQ(analysisCase->layerCount, 3);
  EXPECT_EQ(analysisCase->layers[0].H, 3.0f);
  EXPECT_EQ(analysisCase->layers[0].soilType, 'S');
  EXPECT_NEAR(analysisCase->layers[0].Vs, 157.82, 0.005) << "derived again from the blow count";
  EXPECT_EQ(analysisCase->layers[1].Vs, 224.72f);
  EXPECT_EQ(analysisCase->layers[2].Vs, 850.0f);
  EXPECT_EQ(analysisCase->Htot, 8.5f);
  EXPECT_EQ(analysisCase->motion.accelerogramFile.trimmed(), "old motion.txt");
  EXPECT_EQ(analysisCase->motion.pointCount, 2400);
  EXPECT_EQ(analysisCase->motion.DT, 0.01f);
  EXPECT_EQ(analysisCase->motion.amax, 0.25f);
  EXPECT_EQ(analysisCase->motion.cycleRatio, 0.65f);
  EXPECT_EQ(analysisCase->spectrumRange.Tstep, 0.02f);
  EXPECT_EQ(analysisCase->caseFileName.trimmed(), "it's, a case");
}

TEST_F(SuiteCase, ReaderErrors) {
  const auto analysisCase = std::make_unique<cases::AnalysisCase>();
  std::string error;

  EXPECT_FALSE(readCaseFile((dir_ / "none.case").string(), *analysisCase, error));
  EXPECT_EQ(error, "no case file " + (dir_ / "none.case").string());
  EXPECT_FALSE(fs::exists(dir_ / "none.case")) << "no empty file left behind";

  const std::string longName = "a-case-file-name-of-31-columns";  // 30: still fits
  writeFile(dir_ / longName, kCase);
  EXPECT_TRUE(readCaseFile((dir_ / longName).string(), *analysisCase, error)) << error;
  writeFile(dir_ / (longName + "s"), kCase);
  EXPECT_FALSE(readCaseFile((dir_ / (longName + "s")).string(), *analysisCase, error));
  EXPECT_EQ(error, "the case file name " + longName +
                       "s is longer than the program's 30-character name field");

  std::string badPoints = kCase;
  badPoints.replace(badPoints.find("2400"), 4, "24OO");
  writeFile(dir_ / "bad.case", badPoints);
  EXPECT_FALSE(readCaseFile((dir_ / "bad.case").string(), *analysisCase, error));
  EXPECT_EQ(error,
            "terraquake: severe (59): list-directed I/O syntax error, unit 5, file bad.case");

  writeFile(dir_ / "short.case", kCase.substr(0, kCase.find("DT (sec)")));
  EXPECT_FALSE(readCaseFile((dir_ / "short.case").string(), *analysisCase, error));
  EXPECT_EQ(error, "terraquake: severe (24): end-of-file during read, unit 5, file short.case");

  std::string noRows = kCase;
  noRows.replace(noRows.find("\n3\n"), 3, "\n0\n");
  writeFile(dir_ / "norows.case", noRows);
  EXPECT_FALSE(readCaseFile((dir_ / "norows.case").string(), *analysisCase, error));
  EXPECT_EQ(error, "terraquake: error: number of layers 0 is outside 1 to 999");
}

TEST_F(SuiteCase, WritesTheRunsCaseWithTheProgramsLayouts) {
  writeFile(dir_ / "site.case", kCase);
  const auto analysisCase = std::make_unique<cases::AnalysisCase>();
  std::string error;
  ASSERT_TRUE(readCaseFile((dir_ / "site.case").string(), *analysisCase, error)) << error;
  fs::create_directories(dir_ / "run");
  ASSERT_TRUE(writeRunCase(*analysisCase, (dir_ / "run").string(), {4000, 0.005f}, error)) << error;
  EXPECT_EQ(readFile(dir_ / "run" / "site.case"),
            "NUMBER OF LAYERS (INCLUDING BEDROCK)\r\n"
            "       3\r\n"
            " No    H(m) Nspt Sand/Clay Vs(m/sec)\r\n"
            "  1   3.000    8     S        157.82\r\n"
            "  2   5.500    0     X        224.72\r\n"
            "  3            0     X        850.00\r\n"
            "ACCELEROGRAM FILE NAME\r\n"
            "motion.txt                    \r\n"
            "NUMBER OF DATA POINTS\r\n"
            "    4000\r\n"
            "DT (sec)\r\n"
            " 0.00500\r\n"
            "MAXIMUM ACCELERATION FOR RESCALING (g)\r\n"
            "  0.2500\r\n"
            "RATIO FOR NUMBER OF CYCLES\r\n"
            "   0.650\r\n"
            "SPECTRA WILL BE CALCULATED FOR TMIN,TMAX,TSTEP (sec)\r\n"
            "   0.000   3.000   0.020\r\n");

  EXPECT_FALSE(writeRunCase(*analysisCase, (dir_ / "no such folder").string(), {8, 0.01f}, error));
  EXPECT_EQ(error, "terraquake: severe (29): file not found, unit 6, file site.case");
  EXPECT_FALSE(fs::exists(dir_ / "no such folder")) << "the writer makes no folder";
}

TEST(SuiteCaseDT, HeldInTheCaseFile) {
  struct Held {
    float DT;
    bool rounded;
    float held;
  };
  const Held cases[] = {
      {0.01f, false, 0.01f},       {0.005f, false, 0.005f},     {0.0025f, false, 0.0025f},
      {0.00001f, false, 0.00001f}, {0.000124f, true, 0.00012f}, {0.0123456f, true, 0.01235f},
      {0.000004f, true, 0.0f},     {123.0f, true, 0.0f},  // asterisks: no DT at all
  };
  for (const Held& c : cases) {
    float held = -1.0f;
    EXPECT_EQ(roundedInCaseFile(c.DT, held), c.rounded) << c.DT;
    EXPECT_EQ(held, c.held) << c.DT;
  }
}

}  // namespace
}  // namespace terraquake::suite
