#include "suite/conversion_report.h"

#include <gtest/gtest.h>

#include <string>

namespace terraquake::suite {
namespace {

TEST(ConversionReport, TheAnswersToTypeIntoTheCase) {
  // As terraquake-convert prints it for a record longer than the program reads.
  const std::string report =
      "RSN1_X.AT2: 12000 points, DT 0.005 s, peak 0.312 g at t = 4.215 s\n"
      "Wrote motion.txt. Type into the case:\n"
      "  Accelerogram file -> motion.txt\n"
      "  Number of points  -> 9999\n"
      "  DT (sec)          -> 0.005\n";
  int32_t points = 0;
  float DT = 0.0f;
  std::string error;
  ASSERT_TRUE(readConversionReport(report, points, DT, error)) << error;
  EXPECT_EQ(points, 9999);
  EXPECT_EQ(DT, 0.005f);
}

TEST(ConversionReport, MissingOrUnreadableAnswers) {
  struct Refused {
    std::string report;
    const char* error;
  };
  const Refused cases[] = {
      {"", "the converter reported no number of points"},
      {"m.txt: 800 points, DT 0.01 s\n", "the converter reported no number of points"},
      {"  Number of points  -> 800\n", "the converter reported no DT"},
      {"  Number of points  -> many\n  DT (sec)          -> 0.01\n",
       "the converter reported no number of points"},
      {"  Number of points  -> 800\r\n  DT (sec)          ->\r\n", "the converter reported no DT"},
  };
  for (const Refused& c : cases) {
    int32_t points = 0;
    float DT = 0.0f;
    std::string error;
    EXPECT_FALSE(readConversionReport(c.report, points, DT, error)) << c.report;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace terraquake::suite
