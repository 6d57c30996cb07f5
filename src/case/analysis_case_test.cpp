#include "case/analysis_case.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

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

}  // namespace
}  // namespace terraquake::cases
