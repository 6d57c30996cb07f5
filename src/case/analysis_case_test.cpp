#include "case/analysis_case.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "case/case_test_support.h"

namespace terraquake::cases {
namespace {

using testing_support::refusalOf;

// Expected velocities: 87.8f * N^0.282f (sand) and 107.0f * N^0.274f (clay) evaluated
// independently in double precision (Python) and rounded to binary32; three significant digits
// in the comments, as the engineering tables give them.
struct SptCase {
  int32_t Nspt;
  char soilType;
  float VsBefore;
  float VsAfter;
};

constexpr SptCase kSptCases[] = {
    {10, 'S', 0.0f, 168.071671f},    // sand 10 -> 168 m/s
    {10, 's', 0.0f, 168.071671f},    // lower-case sand
    {10, 'C', 0.0f, 201.086899f},    // clay 10 -> 201 m/s
    {1, 'S', 500.0f, 87.8f},         // sand 1 gives the factor itself
    {1, 'C', 500.0f, 107.0f},        // clay 1 likewise
    {25, 'c', 0.0f, 258.475464f},    // clay 25 -> 258 m/s
    {12, 'c', 0.0f, 211.387558f},    // clay 12 -> 211 m/s
    {50, 'S', 0.0f, 264.608673f},    // bedrock sand 50 -> 265 m/s, like any row
    {10, 'S', 500.0f, 168.071671f},  // a velocity already held is replaced
    {25, 'G', 0.0f, 0.0f},           // neither sand nor clay: Vs kept
    {25, 'G', 321.5f, 321.5f},       // ... whatever it holds
    {25, 'X', 150.0f, 150.0f},       // typed-velocity letter is neither
    {0, 'S', 150.0f, 150.0f},        // Nspt 0: the velocity given directly
    {0, 'C', 0.0f, 0.0f},            //
    {-4, 'G', 75.0f, 75.0f},         // negative count, no power taken
    {10, ' ', 12.5f, 12.5f},         // blank letter
};

TEST(VelocityFromSpt, Table) {
  for (const SptCase& c : kSptCases) {
    SoilLayer row;
    row.H = 2.5f;
    row.Nspt = c.Nspt;
    row.soilType = c.soilType;
    row.Vs = c.VsBefore;
    velocityFromSpt(row);
    EXPECT_EQ(row.Vs, c.VsAfter) << c.Nspt << " '" << c.soilType << "'";
    EXPECT_EQ(row.soilType, c.soilType) << "the letter is stored as typed";
    EXPECT_EQ(row.Nspt, c.Nspt);
    EXPECT_EQ(row.H, 2.5f);
  }
}

TEST(VelocityFromSpt, ThreeSignificantDigits) {
  SoilLayer sand{0.0f, 10, 'S', 0.0f};
  SoilLayer clay{0.0f, 10, 'C', 0.0f};
  velocityFromSpt(sand);
  velocityFromSpt(clay);
  EXPECT_EQ(std::lround(sand.Vs), 168);
  EXPECT_EQ(std::lround(clay.Vs), 201);
}

TEST(DeriveVelocity, AppliesTheRuleToTheNamedRow) {
  AnalysisCase analysisCase;
  analysisCase.layers[0] = {1.0f, 10, 'C', 0.0f};
  analysisCase.layers[1] = {2.0f, 10, 'S', 0.0f};
  deriveVelocity(analysisCase, 2);
  EXPECT_EQ(analysisCase.layers[0].Vs, 0.0f);
  EXPECT_EQ(analysisCase.layers[1].Vs, 168.071671f);
}

TEST(DeriveVelocity, NegativeCountWithOtherLetterIsKept) {
  AnalysisCase analysisCase;
  analysisCase.layers[2] = {1.0f, -7, 'G', 99.0f};
  deriveVelocity(analysisCase, 3);
  EXPECT_EQ(analysisCase.layers[2].Vs, 99.0f);
  EXPECT_EQ(analysisCase.layers[2].Nspt, -7);
}

TEST(DeriveVelocity, NegativeCountWithSandOrClayIsRefused) {
  AnalysisCase analysisCase;
  analysisCase.layers[1] = {1.0f, -3, 'S', 0.0f};
  analysisCase.layers[4] = {0.0f, -2147483647 - 1, 'c', 0.0f};
  EXPECT_EQ(refusalOf([&] { deriveVelocity(analysisCase, 2); }),
            "terraquake: error: negative SPT blow count -3 in row 2\n");
  EXPECT_EQ(refusalOf([&] { deriveVelocity(analysisCase, 5); }),
            "terraquake: error: negative SPT blow count -2147483648 in row 5\n");
}

TEST(CheckLayerCount, AcceptsOneTo999) {
  EXPECT_NO_THROW(checkLayerCount(1));
  EXPECT_NO_THROW(checkLayerCount(2));
  EXPECT_NO_THROW(checkLayerCount(999));
}

TEST(CheckLayerCount, RefusesCountsOutside1To999) {
  EXPECT_EQ(refusalOf([] { checkLayerCount(0); }),
            "terraquake: error: number of layers 0 is outside 1 to 999\n");
  EXPECT_EQ(refusalOf([] { checkLayerCount(1000); }),
            "terraquake: error: number of layers 1000 is outside 1 to 999\n");
  EXPECT_EQ(refusalOf([] { checkLayerCount(-1); }),
            "terraquake: error: number of layers -1 is outside 1 to 999\n");
}

// The characters that free-form reading takes as the syntax around a value: the separators
// (blank, tab, comma), the slash that ends a read, and the two quote characters.
constexpr std::string_view kSyntaxCharacters = " \t,/'\"";

TEST(CaseFileKeepsLetter, AllButTheFreeFormSyntax) {
  for (int code = -128; code <= 127; ++code) {
    const char c = static_cast<char>(code);
    const bool syntax = kSyntaxCharacters.find(c) != std::string_view::npos || c == '\n';
    EXPECT_EQ(caseFileKeepsLetter(c), !syntax) << "character " << code;
  }
}

TEST(KeepLetterReadable, SyntaxCharactersBecomeXWithAWarning) {
  struct Case {
    char letter;
    int32_t row;
    const char* warning;
  };
  const Case cases[] = {
      {' ', 1,
       "the soil type of layer 1 is a blank, which a case file cannot read back: "
       "it is saved as X (Unknown)"},
      {'\t', 2,
       "the soil type of layer 2 is a tab, which a case file cannot read back: "
       "it is saved as X (Unknown)"},
      {',', 1,
       "the soil type of layer 1 is a comma, which a case file cannot read back: "
       "it is saved as X (Unknown)"},
      {'/', 2,
       "the soil type of layer 2 is a slash, which a case file cannot read back: "
       "it is saved as X (Unknown)"},
      {'\'', 1,
       "the soil type of layer 1 is an apostrophe, which a case file cannot read back: "
       "it is saved as X (Unknown)"},
      {'"', 3,
       "the soil type of the bedrock is a quotation mark, which a case file cannot read "
       "back: it is saved as X (Unknown)"},
  };
  for (const Case& c : cases) {
    AnalysisCase analysisCase;
    analysisCase.layerCount = 3;
    analysisCase.layers[static_cast<std::size_t>(c.row - 1)] = {1.5f, 12, c.letter, 0.0f};
    EXPECT_EQ(keepLetterReadable(analysisCase, c.row), c.warning);
    const SoilLayer& row = analysisCase.layers[static_cast<std::size_t>(c.row - 1)];
    EXPECT_EQ(row.soilType, 'X');
    // Only the letter changes.
    EXPECT_EQ(row.H, 1.5f);
    EXPECT_EQ(row.Nspt, 12);
    EXPECT_EQ(row.Vs, 0.0f);
  }
}

TEST(KeepLetterReadable, EveryOtherLetterStays) {
  for (const char letter : {'S', 's', 'C', 'c', 'X', 'G', '1', '*', '\r', '\0', '\xe9'}) {
    AnalysisCase analysisCase;
    analysisCase.layerCount = 2;
    analysisCase.layers[0] = {1.5f, 12, letter, 0.0f};
    EXPECT_EQ(keepLetterReadable(analysisCase, 1), "") << int{letter};
    EXPECT_EQ(analysisCase.layers[0].soilType, letter);
  }
}

// Only a peak above 0 is sound; the smallest positive float is.
TEST(CaseWarnings, PeakAcceleration) {
  EXPECT_EQ(peakAccelerationWarning(0.25f), "");
  EXPECT_EQ(peakAccelerationWarning(1.4e-45f), "");
  EXPECT_EQ(peakAccelerationWarning(0.0f),
            "the peak acceleration amax is 0 g: the analysis needs a peak above 0");
  EXPECT_EQ(peakAccelerationWarning(-0.0f),
            "the peak acceleration amax is -0 g: the analysis needs a peak above 0");
  EXPECT_EQ(peakAccelerationWarning(-0.3f),
            "the peak acceleration amax is -0.3 g: the analysis needs a peak above 0");
}

TEST(CaseWarnings, LayerHeight) {
  EXPECT_EQ(layerHeightWarning(1, 2.5f), "");
  EXPECT_EQ(layerHeightWarning(1, 0.001f), "");
  EXPECT_EQ(layerHeightWarning(4, 0.0f),
            "the height of layer 4 is 0 m: a layer needs a height above 0");
  EXPECT_EQ(layerHeightWarning(12, -2.5f),
            "the height of layer 12 is -2.5 m: a layer needs a height above 0");
}

// A velocity of exactly 0, typed or left by a letter that takes none from the blow count.
TEST(CaseWarnings, Velocity) {
  struct Case {
    SoilLayer row;
    int32_t rowNumber;
    const char* warning;
  };
  const Case cases[] = {
      {{2.0f, 0, 'X', 150.0f}, 1, ""},
      {{2.0f, 0, 'X', -150.0f}, 1, ""},  // a negative velocity is no zero
      {{2.0f, 0, 'X', 0.0f}, 1, "the velocity Vs of layer 1 is 0 m/s"},
      {{0.0f, 0, 'X', 0.0f}, 3, "the velocity Vs of the bedrock is 0 m/s"},
      {{2.0f, 25, 'G', 0.0f},
       2,
       "the velocity Vs of layer 2 is 0 m/s: soil type 'G' takes no velocity from the blow "
       "count (only S and C do)"},
      {{0.0f, 60, 'X', 0.0f},
       3,
       "the velocity Vs of the bedrock is 0 m/s: soil type 'X' takes no velocity from the blow "
       "count (only S and C do)"},
      {{2.0f, 25, 'G', 321.5f}, 2, ""},  // a case file gives such a row its velocity
      {{2.0f, 25, '\r', 0.0f},
       1,
       "the velocity Vs of layer 1 is 0 m/s: soil type 0x0D takes no velocity from the blow "
       "count (only S and C do)"},
      {{2.0f, 25, '\xe9', 0.0f},
       1,
       "the velocity Vs of layer 1 is 0 m/s: soil type 0xE9 takes no velocity from the blow "
       "count (only S and C do)"},
      {{2.0f, 25, '~', 0.0f},
       1,
       "the velocity Vs of layer 1 is 0 m/s: soil type '~' takes no velocity from the blow count "
       "(only S and C do)"},
  };
  for (const Case& c : cases) {
    AnalysisCase analysisCase;
    analysisCase.layerCount = 3;
    analysisCase.layers[static_cast<std::size_t>(c.rowNumber - 1)] = c.row;
    EXPECT_EQ(velocityWarning(analysisCase, c.rowNumber), c.warning) << c.rowNumber;
  }
}

// A whole case, as a case file gives it: row by row from the top, the height before the velocity,
// and the peak acceleration last. A sound case has none.
TEST(CaseWarnings, WholeCaseInFileOrder) {
  AnalysisCase analysisCase;
  analysisCase.layerCount = 3;
  analysisCase.layers[0] = {0.0f, 0, 'X', 0.0f};
  analysisCase.layers[1] = {-1.0f, 0, 'X', 200.0f};
  analysisCase.layers[2] = {0.0f, 0, 'X', 0.0f};  // the bedrock has no height to warn of
  analysisCase.motion.amax = 0.0f;
  const std::vector<std::string> expected = {
      "the height of layer 1 is 0 m: a layer needs a height above 0",
      "the velocity Vs of layer 1 is 0 m/s",
      "the height of layer 2 is -1 m: a layer needs a height above 0",
      "the velocity Vs of the bedrock is 0 m/s",
      "the peak acceleration amax is 0 g: the analysis needs a peak above 0",
  };
  EXPECT_EQ(caseWarnings(analysisCase), expected);

  AnalysisCase sound;
  sound.layerCount = 2;
  sound.layers[0] = {4.5f, 10, 'S', 168.071671f};
  sound.layers[1] = {0.0f, 0, 'X', 900.0f};
  sound.motion.amax = 0.25f;
  EXPECT_EQ(caseWarnings(sound), std::vector<std::string>{});
}

}  // namespace
}  // namespace terraquake::cases
