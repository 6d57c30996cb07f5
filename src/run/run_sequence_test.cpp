// The questions of the run sequence, on a console in memory: what is typed is given as text, and
// everything the console shows is compared whole.
#include "run/run_sequence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/test_support.h"
#include "textio/channels.h"
#include "textio/run_error.h"

namespace terraquake::run {
namespace {

// The console text of the Te question, with the calculated period as F6.3 shows it.
std::string teQuestion(const std::string& TeField) {
  return "\r\n\r\n\r\n Calculated excitation period is " + TeField +
         "sec.\r\n Input new Te (0 to keep the above value) -> ";
}

// The console text of the N question, with the calculated number as I3 shows it.
std::string nQuestion(const std::string& NField) {
  return "\r\n Calculated number of cycles is " + NField +
         ".\r\n Input new N  (0 to keep the above value) -> ";
}

// The two questions in the order of the run, on one console.
struct Confirmed {
  float Te = 0.0f;
  int32_t N = 0;
  std::string shown;
};

Confirmed confirmBoth(const std::string& answers, float Te, int32_t N) {
  Confirmed confirmed;
  textio::RunChannels channels(answers, confirmed.shown);
  confirmed.Te = confirmTe(channels, Te);
  confirmed.N = confirmN(channels, N);
  return confirmed;
}

// The report line of the RunError that `answers` give; "no error" when there is none.
std::string failureOf(const std::string& answers, float Te, int32_t N, std::string& shown) {
  try {
    textio::RunChannels channels(answers, shown);
    confirmTe(channels, Te);
    confirmN(channels, N);
  } catch (const textio::RunError& error) {
    return error.reportLine();
  }
  return "no error";
}

TEST(ConfirmTeAndN, ZeroAnswersKeepTheCalculatedValues) {
  const Confirmed confirmed = confirmBoth("0\n0\n", 0.5f, 10);
  EXPECT_EQ(confirmed.Te, 0.5f);
  EXPECT_EQ(confirmed.N, 10);
  EXPECT_EQ(confirmed.shown, teQuestion(" 0.500") + nQuestion(" 10"));
}

// The calculated values as the questions show them: Te in F6.3, N in I3, asterisks when too wide.
TEST(ConfirmTeAndN, CalculatedValuesShown) {
  struct ShownCase {
    float Te;
    int32_t N;
    const char* TeField;
    const char* NField;
  };
  const ShownCase cases[] = {
      {0.0f, 0, " 0.000", "  0"},         // a grid without a non-zero period; no cycle
      {0.19f, 5, " 0.190", "  5"},        // 0.19f lies just below 0.19
      {0.0005f, -5, " 0.001", " -5"},     // 0.0005f lies just above 0.0005
      {99.9995f, 999, "99.999", "999"},   // the float lies just below 99.9995
      {99.9996f, 99, "******", " 99"},    // rounds to 100.000: seven characters
      {12.3456f, 1000, "12.346", "***"},  // four digits in I3
      {-1.5f, -99, "-1.500", "-99"},      // signs fill the fields exactly
  };
  for (const ShownCase& c : cases) {
    const Confirmed confirmed = confirmBoth("0\n0\n", c.Te, c.N);
    EXPECT_EQ(confirmed.shown, teQuestion(c.TeField) + nQuestion(c.NField)) << c.TeField;
    EXPECT_EQ(confirmed.Te, c.Te) << c.TeField;
    EXPECT_EQ(confirmed.N, c.N) << c.NField;
  }
}

// Any non-zero real replaces Te, a negative one too; an answer that leaves its target unchanged
// (a null value, a slash) keeps it, and so does -0.0, which equals 0. Empty lines are passed over.
TEST(ConfirmTeAndN, TeAnswers) {
  constexpr float kCalculated = 0.5f;
  struct TeCase {
    const char* answer;
    float Te;
  };
  const TeCase cases[] = {
      {"0\n", kCalculated}, {"0.45\n", 0.45f},       {"-1.5\n", -1.5f},       {",\n", kCalculated},
      {"/\n", kCalculated}, {"-0.0\n", kCalculated}, {"\n\n0.45 7\n", 0.45f}, {"4.5e-1\n", 0.45f},
      {"1*0.3\n", 0.3f},    {"1*\n", kCalculated},
  };
  for (const TeCase& c : cases) {
    const Confirmed confirmed = confirmBoth(std::string(c.answer) + "0\n", kCalculated, 10);
    EXPECT_EQ(confirmed.Te, c.Te) << c.answer;
    EXPECT_EQ(confirmed.N, 10) << c.answer;
    // The question is shown once, however many lines its answer takes.
    EXPECT_EQ(confirmed.shown, teQuestion(" 0.500") + nQuestion(" 10")) << c.answer;
  }
}

// The answer is a real: any non-zero one replaces N truncated toward zero, so 0.4 gives 0.
TEST(ConfirmTeAndN, NAnswers) {
  struct NCase {
    const char* answer;
    int32_t N;
  };
  const NCase cases[] = {
      {"3.9\n", 3},
      {"-2\n", -2},
      {"0.4\n", 0},
      {"0\n", 10},
      {",\n", 10},
      {"/\n", 10},
      {"-0.9\n", 0},
      {"1e3\n", 1000},
      {"7 cycles\n", 7},
      // The largest float below 2^31, and -2^31 itself: the ends of the 32-bit counts.
      {"2147483520\n", 2147483520},
      {"-2147483648\n", -2147483647 - 1},
  };
  for (const NCase& c : cases) {
    const Confirmed confirmed = confirmBoth(std::string("0\n") + c.answer, 0.5f, 10);
    EXPECT_EQ(confirmed.N, c.N) << c.answer;
    EXPECT_EQ(confirmed.Te, 0.5f) << c.answer;
  }
}

TEST(ConfirmTeAndN, AnswersThatEndTheRun) {
  struct FailureCase {
    const char* answers;
    const char* line;
    bool nAsked;  // whether the N question was shown before the report
  };
  const char* const kSyntax =
      "terraquake: severe (59): list-directed I/O syntax error, unit -4, file CONIN$\n";
  const char* const kEnd =
      "terraquake: severe (24): end-of-file during read, unit -4, file CONIN$\n";
  const FailureCase cases[] = {
      {"x\n", kSyntax, false},
      {"0.4.5\n", kSyntax, false},
      {"", kEnd, false},
      {"\n\n", kEnd, false},
      {"0\nx\n", kSyntax, true},
      {"0\n", kEnd, true},
      // A real whose truncation is no 32-bit count is an answer of the wrong form.
      {"0\n1e10\n", kSyntax, true},
      {"0\n2147483648\n", kSyntax, true},
      {"0\n-3e9\n", kSyntax, true},
  };
  for (const FailureCase& c : cases) {
    std::string shown;
    EXPECT_EQ(failureOf(c.answers, 0.5f, 10, shown), c.line) << c.answers;
    EXPECT_EQ(shown, teQuestion(" 0.500") + (c.nAsked ? nQuestion(" 10") : "")) << c.answers;
  }
}

// A case file for a two-row profile; the motion and the grid records as given.
std::string caseFile(const std::string& accelerogram, const std::string& points,
                     const std::string& grid) {
  return "NUMBER OF LAYERS (INCLUDING BEDROCK)\r\n       2\r\n"
         " No    H(m) Nspt Sand/Clay Vs(m/sec)\r\n"
         "  1   4.500    0     X        211.39\r\n"
         "  2            0     X        900.00\r\n"
         "ACCELEROGRAM FILE NAME\r\n" +
         accelerogram +
         "\r\n"
         "NUMBER OF DATA POINTS\r\n" +
         points +
         "\r\n"
         "DT (sec)\r\n 0.01000\r\n"
         "MAXIMUM ACCELERATION FOR RESCALING (g)\r\n  0.2500\r\n"
         "RATIO FOR NUMBER OF CYCLES\r\n   0.650\r\n"
         "SPECTRA WILL BE CALCULATED FOR TMIN,TMAX,TSTEP (sec)\r\n" +
         grid + "\r\n";
}

class WholeRun : public test_support::ScratchFolderTest {
 protected:
  WholeRun()
      : ScratchFolderTest((std::filesystem::temp_directory_path() / "terraquake-run-").string(),
                          test_support::WorkIn::ScratchFolder) {}
};

// A case the analysis cannot hold is refused right after it is read: before the accelerogram is
// opened (which would leave a missing one behind, created empty) and before any question of the
// excitation.
TEST_F(WholeRun, RefusedCasesEndBeforeTheAccelerogramIsOpened) {
  struct RefusalCase {
    const char* points;
    const char* grid;
    const char* line;
  };
  const RefusalCase cases[] = {
      {"10000", "0 1 0.1", "terraquake: error: number of points 10000 exceeds 9999\n"},
      {"24", "0 9999 1", "terraquake: error: the period grid has more than 9999 periods\n"},
      {"24", "-0.1 1 0.1", "terraquake: error: the period grid holds a negative period\n"},
  };
  const std::string kShown =
      "\r\n\r\n\r\n *** Terraquake ***\r\n\r\n\r\n"  // three empty records, the banner, two empty
      "\r\n Do you have an input file ?\r\n (1 for yes, 0 to create one now) -> "
      "\r\n\r\n\r\n Input file name -> ";
  for (const RefusalCase& c : cases) {
    test_support::writeFile("site.case", caseFile("missing.txt", c.points, c.grid));
    std::string shown;
    std::string report = "no refusal";
    try {
      textio::RunChannels channels("1\nsite.case\n0\n0\n", shown);
      runAnalysis(channels);
    } catch (const textio::Refusal& refusal) {
      report = refusal.reportLine();
    }
    EXPECT_EQ(report, c.line) << c.grid;
    EXPECT_EQ(shown, kShown) << c.grid;
    EXPECT_FALSE(std::filesystem::exists("missing.txt")) << c.grid;
  }
}

}  // namespace
}  // namespace terraquake::run
