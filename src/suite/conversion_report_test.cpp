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

TEST(ConverterHeader, CountAndDTAfterTheLastParenthesis) {
  struct Read {
    std::string line;
    int32_t points;
    float DT;
  };
  const Read cases[] = {
      {"Converted from m.csv (time and acceleration columns): 4000 points, DT 0.005 s, "
       "acceleration in g",
       4000, 0.005f},
      // A title holding "): " and numbers of its own; blanks after the line.
      {"Converted from x.AT2 (PEER record: A (B): 7 points, DT 9 s): 1559 points, DT 0.02 s, "
       "acceleration in g   ",
       1559, 0.02f},
      {"Converted from a (acceleration column): 0 points, DT 1e-05 s, acceleration in g", 0,
       0.00001f},
      {"Converted from a (acceleration column): 1000000 points, DT 0.00390625 s, acceleration in "
       "g",
       1000000, 0.00390625f},
  };
  for (const Read& c : cases) {
    ConverterHeader header;
    ASSERT_TRUE(readConverterHeader(c.line, header)) << c.line;
    EXPECT_EQ(header.pointCount, c.points) << c.line;
    EXPECT_EQ(header.DT, c.DT) << c.line;
  }
}

TEST(ConverterHeader, OtherLinesAreNoHeader) {
  const std::string end = " s, acceleration in g";
  const std::string lines[] = {
      "",
      "El Centro 1940, 1559 points, DT 0.02 s",
      " Converted from a (b): 8 points, DT 0.01" + end,  // a blank before it
      "Converted from a (b): 8 points, DT 0.01 s, acceleration in m/s2",
      "Converted from a (b) 8 points, DT 0.01" + end,
      "Converted from a (b): -8 points, DT 0.01" + end,
      "Converted from a (b): 8x points, DT 0.01" + end,
      "Converted from a (b): 99999999999 points, DT 0.01" + end,
      "Converted from a (b):  points, DT 0.01" + end,
      "Converted from a (b): 8 points, DT " + end,
      "Converted from a (b): 8 points, DT 0" + end,
      "Converted from a (b): 8 points, DT -0.01" + end,
      "Converted from a (b): 8 points, DT 0.01 0.02" + end,
      "Converted from a (b): 8 points, DT 0.01,0.02" + end,
      "Converted from a (b): 8 points, DT x" + end,
      "Converted from a (b): 8 points, DT 1e99" + end,
      "Converted from): 8 points, DT 0.01" + end,
  };
  for (const std::string& line : lines) {
    ConverterHeader header;
    EXPECT_FALSE(readConverterHeader(line, header)) << line;
  }
}

}  // namespace
}  // namespace terraquake::suite
