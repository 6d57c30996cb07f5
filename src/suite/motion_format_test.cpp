#include "suite/motion_format.h"

#include <gtest/gtest.h>

#include <string>

namespace terraquake::suite {
namespace {

// Eight F9.6 fields, as the program's accelerogram lines are written.
const std::string kFull =
    " 0.000000-0.000002-0.000005-0.000007-0.000008 0.000009 0.000007 0.000023";
const std::string kThree = " 0.000006-0.000029-0.000060";

struct Classified {
  const char* name;
  std::string text;
  MotionFormat format;
  int64_t dataLines;
};

TEST(MotionFormat, TellsTheFormsApart) {
  using enum MotionFormat;
  const Classified cases[] = {
      {"m.txt", "header\r\n" + kFull + "\r\n" + kFull + "\r\n" + kThree + "\r\n", ProgramLayout, 3},
      {"m.txt", "header\n" + kFull + "\n" + kThree, ProgramLayout, 2},  // LF, no last line end
      {"m.txt", "1 2 3 numbers in the header\r\n" + kFull + "\r\n", ProgramLayout, 1},
      {"m.txt", "header\r\n" + kThree + "\r\n", ProgramLayout, 1},
      {"m.txt", "header\r\n" + kFull + "\r\n\r\n\r\n", ProgramLayout, 1},  // empty lines at the end
      // A field that is no F9.6 value is still the program's layout: the program reports it.
      {"m.txt", "header\r\n-0.0x1234" + kFull.substr(9) + "\r\n", ProgramLayout, 1},
      {"m.txt", "header\r\n", OneColumn, 0},  // one word: the converter will say what it is
      {"m.txt", "a header\r\n", Columns, 0},
      {"m.txt", "", Columns, 0},
      {"m.txt", "two words\r\n" + kThree + "\r\n" + kFull + "\r\n", Columns,
       0},  // short line first
      {"m.txt", "two words\r\n" + kFull + "\r\n\r\n" + kFull + "\r\n", Columns,
       0},  // empty line inside
      // Columns 1 to 72 are what the program reads: blanks or anything else after them, and
      // blanks after the last field of a short last line, are passed over.
      {"m.txt", "two words\r\n" + kFull + " \r\n", ProgramLayout, 1},
      {"m.txt", "two words\r\n" + kFull + kThree + "\r\n", ProgramLayout, 1},  // 99 columns
      {"m.txt", "two words\r\n" + kFull + "SEQ00001\r\n" + kFull + "SEQ00002\r\n", ProgramLayout,
       2},
      {"m.txt", "two words\r\n" + kThree + " \r\n", ProgramLayout, 1},
      {"m.txt", "h\r\n" + kFull + "    \r\n" + kFull + "\r\n" + kThree + "         \r\n   \r\n",
       ProgramLayout, 3},
      // A short line whose fields do not end on a field's last column, a line of blanks inside.
      {"m.txt", "two words\r\n" + kThree + "x\r\n", Columns, 0},           // 28 columns
      {"m.txt", "two words\r\n" + kThree.substr(1) + "\r\n", Columns, 0},  // 26 columns
      {"m.txt", "two words\r\n" + kFull + "\r\n    \r\n" + kFull + "\r\n", Columns, 0},
      {"m.txt", "two words\r\n" + kFull.substr(0, 71) + "\r\n" + kFull + "\r\n", Columns, 0},
      // One column of 9-character numbers: every line but the last would have to hold eight.
      {"m.txt", "-0.001234\r\n 0.001234\r\n-0.002345\r\n", OneColumn, 0},
      {"m.txt", "0.000 0.0012\r\n0.005 -0.0031\r\n0.010 0.0007\r\n", Columns, 0},
      {"m.txt", "0.000,\t0.0012\n0.005, -0.0031\n", Columns, 0},
      {"m.txt", "# acceleration (g)\n\n  0.0012 \n-0.0031\n", OneColumn, 0},
      {"m.txt", "0.0012\n", OneColumn, 0},
      {"m.txt", "\n\n", Columns, 0},
      {"RSN1_X.AT2", "anything", PeerAt2, 0},
      {"rsn1_x.at2", "header\r\n" + kFull + "\r\n", PeerAt2, 0},
      {"record.txt",
       "PEER NGA STRONG MOTION DATABASE RECORD\r\nevent\r\nACCELERATION TIME SERIES IN UNITS OF "
       "G\r\nNPTS=  4000, DT=   .0050 SEC\r\n  .1E-02  .2E-02\r\n",
       PeerAt2, 0},
      {"record.txt", "a\r\nb\r\nc\r\n  4000    .0050    npts, dt\r\n", PeerAt2, 0},
      {"at2", "header\r\n" + kFull + "\r\n", ProgramLayout, 1},  // the name alone is no extension
  };
  for (const Classified& c : cases) {
    const MotionShape shape = classifyMotion(c.name, c.text);
    EXPECT_EQ(shape.format, c.format) << c.name << ": " << c.text;
    EXPECT_EQ(shape.dataLines, c.dataLines) << c.name << ": " << c.text;
    EXPECT_FALSE(shape.converterHeader.has_value()) << c.name << ": " << c.text;
  }
}

TEST(MotionFormat, TheConvertersHeaderGivesPointsAndDT) {
  const std::string header =
      "Converted from RSN6_IMPVALL.I_I-ELC180.AT2 (PEER record: IMPERIAL VALLEY 05/19/40, EL "
      "CENTRO ARRAY #9, 180): 12 points, DT 0.02 s, acceleration in g";
  const MotionShape shape =
      classifyMotion("elcentro.txt", header + "\r\n" + kFull + "\r\n" + kThree + "\r\n");
  EXPECT_EQ(shape.format, MotionFormat::ProgramLayout);
  EXPECT_EQ(shape.dataLines, 2);
  ASSERT_TRUE(shape.converterHeader.has_value());
  EXPECT_EQ(shape.converterHeader->pointCount, 12);
  EXPECT_EQ(shape.converterHeader->DT, 0.02f);
  // Not a file in the program's layout: no header is read.
  EXPECT_FALSE(classifyMotion("m.txt", header + "\r\n1 2\r\n").converterHeader.has_value());
}

TEST(MotionFormat, EightPointsADataLineUpToTheCaseFileField) {
  EXPECT_EQ(programLayoutPointCount(0), 0);
  EXPECT_EQ(programLayoutPointCount(1), 8);
  EXPECT_EQ(programLayoutPointCount(300), 2400);
  EXPECT_EQ(programLayoutPointCount(1250), 10000);  // past capacity: the program refuses it
  EXPECT_EQ(programLayoutPointCount(12499999), 99999992);
  EXPECT_EQ(programLayoutPointCount(12500000), 99999999);
  EXPECT_EQ(programLayoutPointCount(int64_t{1} << 40), 99999999);
}

}  // namespace
}  // namespace terraquake::suite
