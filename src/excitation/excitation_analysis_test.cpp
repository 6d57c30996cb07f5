#include "excitation/excitation_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>

#include "excitation/test_files.h"
#include "textio/channels.h"

namespace terraquake::excitation {
namespace {

using testing_files::fileExists;
using testing_files::readFile;
using testing_files::ScratchDirectory;
using testing_files::writeFile;

// A sine of period 0.5 s sampled every 0.01 s (50 samples per cycle) for 20 cycles, unit peak,
// written as F9.6 fields: rescaled to 0.25 g it peaks on the 0.5 s period of a 0.1 s grid and,
// with cycleRatio 0.65, rises above L = 0.1625 g twenty times: 40 counted pairs, N = 10.
std::string sineFile() {
  std::string text = "sine record, 1000 points, DT 0.01 s\r\n";
  for (int32_t i = 1; i <= 1000; ++i) {
    char field[16];
    std::snprintf(field, sizeof field, "%9.6f", std::sin(2.0 * std::numbers::pi * i / 50.0));
    text += field;
    if (i % 8 == 0) text += "\r\n";
  }
  return text;
}

cases::MotionSettings sineMotion() {
  cases::MotionSettings motion;
  motion.accelerogramFile = textio::FileName::from("sine.txt");
  motion.pointCount = 1000;
  motion.DT = 0.01f;
  motion.amax = 0.25f;
  motion.cycleRatio = 0.65f;
  return motion;
}

constexpr cases::SpectrumRange kSineRange = {0.1f, 1.0f, 0.1f};

// The arrays are large for the stack of a test.
ExcitationData excitation;

// Each run of the analysis in a scratch directory, the console answered from a file and its
// output captured in another.
class AnalyseExcitation : public ::testing::Test {
 protected:
  void SetUp() override { writeFile("sine.txt", sineFile()); }
  void TearDown() override {
    textio::attachConsole(0, 1);
    closeConsoleFiles();
  }

  // Runs the analysis with `answers` as the console input; returns the console output.
  std::string run(const cases::MotionSettings& motion, const cases::SpectrumRange& range,
                  const std::string& answers) {
    attach(answers);
    excitation = ExcitationData{};
    analyseExcitation(motion, range, excitation);
    textio::attachConsole(0, 1);
    closeConsoleFiles();
    return readFile("console.out");
  }

  void attach(const std::string& answers) {
    test_support::openConsoleFiles("console.in", answers, "console.out", console_);
    ASSERT_GE(console_.inputFd, 0);
    ASSERT_GE(console_.outputFd, 0);
    textio::attachConsole(console_.inputFd, console_.outputFd);
  }

  void closeConsoleFiles() { test_support::closeConsoleFiles(console_); }

  ScratchDirectory directory;
  test_support::ConsoleFiles console_;
};

// The console output of the dialog, Te shown in F6.3 and N in I3.
std::string dialog(const std::string& TeField, const std::string& NField) {
  return "\r\n\r\n\r\n Calculated excitation period is " + TeField +
         "sec.\r\n Input new Te (0 to keep the above value) -> "
         "\r\n Calculated number of cycles is " +
         NField + ".\r\n Input new N  (0 to keep the above value) -> ";
}

TEST_F(AnalyseExcitation, CalculatedValuesKeptWithZeroAnswers) {
  EXPECT_EQ(run(sineMotion(), kSineRange, "0\n0\n"), dialog(" 0.500", " 10"));
  EXPECT_EQ(excitation.amaxB, 0.25f);
  EXPECT_EQ(excitation.Te, 0.5f);  // T_5: 0.1f accumulated four times rounds to 0.5f
  EXPECT_EQ(excitation.N, 10);
  // (1.0 - 0.1f) + 0.1f over 0.1f lies just below 10: periods 0.1 to 0.9.
  EXPECT_EQ(excitation.periodCount, 9);
  for (std::size_t j = 0; j < 9; ++j) EXPECT_GT(excitation.psaBedrock[j], 0.0f) << j;
  EXPECT_EQ(excitation.psaBedrock[9], 0.0f);
  // The resonant period carries the peak, about 1 / (2 xi) = 10 times amax for twenty cycles.
  EXPECT_GT(excitation.psaBedrock[4], 2.0f);
  EXPECT_LT(excitation.psaBedrock[4], 2.6f);
}

TEST_F(AnalyseExcitation, TeAnswers) {
  constexpr float kCalculated = 0.5f;  // T_5: 0.1f accumulated four times rounds to 0.5f
  struct TeCase {
    const char* answer;
    float Te;
  };
  const TeCase cases[] = {
      {"0\n", kCalculated}, {"0.45\n", 0.45f},       {"-1.5\n", -1.5f},       {",\n", kCalculated},
      {"/\n", kCalculated}, {"-0.0\n", kCalculated}, {"\n\n0.45 7\n", 0.45f},
  };
  for (const TeCase& c : cases) {
    run(sineMotion(), kSineRange, std::string(c.answer) + "0\n");
    EXPECT_EQ(excitation.Te, c.Te) << c.answer;
    EXPECT_EQ(excitation.N, 10) << c.answer;
  }
}

TEST_F(AnalyseExcitation, NAnswers) {
  struct NCase {
    const char* answer;
    int32_t N;
  };
  const NCase cases[] = {
      {"3.9\n", 3},    {"-2\n", -2},
      {"0.4\n", 0},    {"0\n", 10},
      {",\n", 10},     {"/\n", 10},
      {"-0.9\n", 0},   {"2147483520\n", 2147483520},
      {"1e3\n", 1000}, {"-2147483648\n", -2147483647 - 1},
  };
  for (const NCase& c : cases) {
    run(sineMotion(), kSineRange, std::string("0\n") + c.answer);
    EXPECT_EQ(excitation.N, c.N) << c.answer;
  }
}

// A real whose truncation is no 32-bit count is an answer of the wrong form: report 59 on the
// console input.
TEST_F(AnalyseExcitation, NAnswerOutsideTheCountRange) {
  for (const char* answer : {"1e10\n", "2147483648\n", "-3e9\n"}) {
    EXPECT_EXIT(run(sineMotion(), kSineRange, std::string("0\n") + answer),
                ::testing::ExitedWithCode(1),
                "^terraquake: severe \\(59\\): list-directed I/O syntax error, unit -4, "
                "file CONIN\\$\n$")
        << answer;
  }
}

// Every refusal ends the run before any prompt; the point count and the grid before the file is
// even opened (a missing file would otherwise be created).
TEST_F(AnalyseExcitation, Refusals) {
  cases::MotionSettings tooLong = sineMotion();
  tooLong.pointCount = 10000;
  cases::MotionSettings missing = sineMotion();
  missing.accelerogramFile = textio::FileName::from("missing.txt");
  cases::MotionSettings fewPoints = sineMotion();
  fewPoints.pointCount = 7;
  writeFile("zeros.txt", "header\n" + std::string(72, ' ') + "\n" + " 0.000000\n");
  cases::MotionSettings zeros = sineMotion();
  zeros.accelerogramFile = textio::FileName::from("zeros.txt");
  zeros.pointCount = 16;
  cases::MotionSettings none = sineMotion();
  none.pointCount = 0;
  cases::MotionSettings negative = sineMotion();
  negative.pointCount = -8;
  const cases::SpectrumRange tooManyPeriods = {0.0f, 9999.0f, 1.0f};
  const cases::SpectrumRange negativePeriod = {-0.1f, 1.0f, 0.1f};

  struct RefusalCase {
    const cases::MotionSettings& motion;
    cases::SpectrumRange range;
    const char* line;
  };
  const char* const kNoSample =
      "^terraquake: error: the accelerogram has no non-zero sample to "
      "scale\n$";
  const RefusalCase cases[] = {
      {tooLong, kSineRange, "^terraquake: error: number of points 10000 exceeds 9999\n$"},
      {tooLong, tooManyPeriods, "^terraquake: error: number of points 10000 exceeds 9999\n$"},
      {missing, tooManyPeriods,
       "^terraquake: error: the period grid has more than 9999 periods\n$"},
      {missing, negativePeriod, "^terraquake: error: the period grid holds a negative period\n$"},
      {fewPoints, kSineRange, kNoSample},
      {zeros, kSineRange, kNoSample},
      {none, kSineRange, kNoSample},
      {negative, kSineRange, kNoSample},
  };
  for (const RefusalCase& c : cases) {
    EXPECT_EXIT(run(c.motion, c.range, "0\n0\n"), ::testing::ExitedWithCode(1), c.line) << c.line;
    EXPECT_EQ(readFile("console.out"), "") << c.line;
  }
  EXPECT_FALSE(fileExists("missing.txt"));
}

// No period of the grid is non-zero: Te stays 0.0 and is shown as 0.000; a grid of one zero
// period still holds amax at position 1.
TEST_F(AnalyseExcitation, GridWithoutNonZeroPeriod) {
  EXPECT_EQ(run(sineMotion(), {0.0f, 0.0f, 0.5f}, "0\n0\n"), dialog(" 0.000", " 10"));
  EXPECT_EQ(excitation.Te, 0.0f);
  EXPECT_EQ(excitation.periodCount, 1);
  EXPECT_EQ(excitation.psaBedrock[0], 0.25f);
  run(sineMotion(), {0.0f, 4.0f, 0.0f}, "0\n0\n");
  EXPECT_EQ(excitation.Te, 0.0f);
  EXPECT_EQ(excitation.periodCount, 0);
  EXPECT_EQ(excitation.psaBedrock[0], 0.0f);
}

TEST_F(AnalyseExcitation, EndOfConsoleInputAtTheNQuestion) {
  EXPECT_EXIT(run(sineMotion(), kSineRange, "0\n"), ::testing::ExitedWithCode(1),
              "^terraquake: severe \\(24\\): end-of-file during read, unit -4, file CONIN\\$\n$");
}

}  // namespace
}  // namespace terraquake::excitation
