#include "suite/suite_case.h"

#include <gtest/gtest.h>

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
// velocity that is not the one the blow count gives, a step with more decimals than F8.3.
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
    "0.0, 3.0, 0.0025\n";

class SuiteCaseFile : public test_support::ScratchFolderTest {
 protected:
  SuiteCaseFile()
      : ScratchFolderTest((fs::temp_directory_path() / "terraquake-suite-case-").string()) {}
};

TEST_F(SuiteCaseFile, ReadsWithTheProgramsReaderFromAnyFolder) {
  fs::create_directories(dir_ / "a folder");
  writeFile(dir_ / "a folder" / "it's, a case", kCase);
  const auto suiteCase = std::make_unique<SuiteCase>();
  const cases::AnalysisCase* analysisCase = &suiteCase->analysisCase;
  std::string error;
  ASSERT_TRUE(readCaseFile((dir_ / "a folder" / "it's, a case").string(), *suiteCase, error))
      << error;
  EXPECT_EQ(suiteCase->text, kCase);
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
  EXPECT_EQ(analysisCase->spectrumRange.Tstep, 0.0025f);
  EXPECT_EQ(analysisCase->caseFileName.trimmed(), "it's, a case");
}

TEST_F(SuiteCaseFile, ReaderErrors) {
  const auto suiteCase = std::make_unique<SuiteCase>();
  std::string error;

  EXPECT_FALSE(readCaseFile((dir_ / "none.case").string(), *suiteCase, error));
  EXPECT_EQ(error, "no case file " + (dir_ / "none.case").string());
  EXPECT_FALSE(fs::exists(dir_ / "none.case")) << "no empty file left behind";

  fs::create_directories(dir_ / "folder.case");
  EXPECT_FALSE(readCaseFile((dir_ / "folder.case").string(), *suiteCase, error));
  EXPECT_EQ(error, "the case file " + (dir_ / "folder.case").string() +
                       " is a folder, not a regular file");
  EXPECT_FALSE(readCaseFile("/dev/zero", *suiteCase, error));
  EXPECT_EQ(error, "the case file /dev/zero is a character device, not a regular file");
  writeFile(dir_ / "huge.case", kCase + std::string(kMaxCaseFileBytes, ' '));
  EXPECT_FALSE(readCaseFile((dir_ / "huge.case").string(), *suiteCase, error));
  EXPECT_EQ(error, "the case file " + (dir_ / "huge.case").string() + " is larger than 1 MiB");

  const std::string longName = "a-case-file-name-of-31-columns";  // 30: still fits
  writeFile(dir_ / longName, kCase);
  EXPECT_TRUE(readCaseFile((dir_ / longName).string(), *suiteCase, error)) << error;
  writeFile(dir_ / (longName + "s"), kCase);
  EXPECT_FALSE(readCaseFile((dir_ / (longName + "s")).string(), *suiteCase, error));
  EXPECT_EQ(error, "the case file name " + longName +
                       "s is longer than the program's 30-character name field");

  std::string badPoints = kCase;
  badPoints.replace(badPoints.find("2400"), 4, "24OO");
  writeFile(dir_ / "bad.case", badPoints);
  EXPECT_FALSE(readCaseFile((dir_ / "bad.case").string(), *suiteCase, error));
  EXPECT_EQ(error,
            "terraquake: severe (59): list-directed I/O syntax error, unit 5, file bad.case");

  writeFile(dir_ / "short.case", kCase.substr(0, kCase.find("DT (sec)")));
  EXPECT_FALSE(readCaseFile((dir_ / "short.case").string(), *suiteCase, error));
  EXPECT_EQ(error, "terraquake: severe (24): end-of-file during read, unit 5, file short.case");

  std::string noRows = kCase;
  noRows.replace(noRows.find("\n3\n"), 3, "\n0\n");
  writeFile(dir_ / "norows.case", noRows);
  EXPECT_FALSE(readCaseFile((dir_ / "norows.case").string(), *suiteCase, error));
  EXPECT_EQ(error, "terraquake: error: number of layers 0 is outside 1 to 999");
}

TEST_F(SuiteCaseFile, TheRunsCaseChangesOnlyTheMotionsRecords) {
  writeFile(dir_ / "site.case", kCase);
  const auto suiteCase = std::make_unique<SuiteCase>();
  std::string error;
  ASSERT_TRUE(readCaseFile((dir_ / "site.case").string(), *suiteCase, error)) << error;
  fs::create_directories(dir_ / "run");

  // A DT of its own, and a cycle ratio for the suite: in the writer's fields, the rest as written.
  ASSERT_TRUE(writeRunCase(*suiteCase, (dir_ / "run").string(), {4000, 0.005f, 0.5f}, error))
      << error;
  std::string expected = kCase;
  expected.replace(expected.find("'old motion.txt'"), 16, "motion.txt                    ");
  expected.replace(expected.find("\n2400\n"), 6, "\n    4000\n");
  expected.replace(expected.find("\n0.01\n"), 6, "\n 0.00500\n");
  expected.replace(expected.find("\n0.65\n"), 6, "\n   0.500\n");
  EXPECT_EQ(readFile(dir_ / "run" / "site.case"), expected);

  // The case's DT and cycle ratio: their records stay as written.
  ASSERT_TRUE(writeRunCase(*suiteCase, (dir_ / "run").string(), {800, {}, {}}, error)) << error;
  expected = kCase;
  expected.replace(expected.find("'old motion.txt'"), 16, "motion.txt                    ");
  expected.replace(expected.find("\n2400\n"), 6, "\n     800\n");
  EXPECT_EQ(readFile(dir_ / "run" / "site.case"), expected);

  EXPECT_FALSE(writeRunCase(*suiteCase, (dir_ / "no such folder").string(), {8, {}, {}}, error));
  EXPECT_EQ(error, "cannot write " + (dir_ / "no such folder" / "site.case").string() +
                       ": No such file or directory");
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
