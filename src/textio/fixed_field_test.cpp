// Fixed-field input: the accelerogram's 8F9.6 data lines and a few other widths. Expected values
// are the float nearest to the decimal value the field denotes.
#include "textio/fixed_field.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string>

namespace terraquake::textio {
namespace {

using Eight = std::array<float, 8>;

struct Case {
  const char* line;
  Eight values;
};

void expectFields(const Case& c) {
  Eight read;
  read.fill(-99.0f);
  EXPECT_EQ(parseFixedFields(c.line, "8F9.6", read), ReadStatus::Ok) << '"' << c.line << '"';
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(std::bit_cast<uint32_t>(read[i]), std::bit_cast<uint32_t>(c.values[i]))
        << '"' << c.line << "\" field " << i + 1 << " gave " << read[i];
  }
}

TEST(FixedField, ValuesWithAndWithoutAPoint) {
  const Case cases[] = {
      {"  1.00000  2.50000", {1.0f, 2.5f}},
      {"-0.000001", {-0.000001f}},
      {"  1234567", {1.234567f}},  // no point: the last six digits are decimals
      {"123456789", {123.456789f}},
      {"       -5", {-0.000005f}},
      {"       +5", {0.000005f}},
      {"      1E2", {0.0001f}},
      {"    1.5E2", {150.0f}},
      {"    1.5d2", {150.0f}},
      {"    1.5Q2", {150.0f}},
      {"   1.5e+2", {150.0f}},
      {"   1.5D-2", {0.015f}},
      {"    1.5+2", {150.0f}},  // a sign directly after the digits starts the exponent
      {"    1.5-3", {0.0015f}},
      {"     15-3", {0.000000015f}},
      {"       5.", {5.0f}},
      {"      .25", {0.25f}},
  };
  for (const Case& c : cases) expectFields(c);
}

TEST(FixedField, BlanksShortLinesAndColumnsBeyondTheFields) {
  const Case cases[] = {
      {"", {}},
      {"         ", {}},
      {"  1 2 3  ", {0.000123f}},  // blanks inside a field are ignored
      {" - 1 . 5", {-1.5f}},
      {"        -", {}},  // a lone sign or point is zero
      {"        .", {}},
      {"       +.", {}},
      // 30 columns: three whole fields and columns 28-30 of the fourth, read as if padded.
      {"      1.0      2.0      3.0123", {1.0f, 2.0f, 3.0f, 0.000123f}},
      // Columns after the 72nd are ignored, whatever they hold.
      {"      1.0      2.0      3.0      4.0      5.0      6.0      7.0      8.0junk 9",
       {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f}},
      {"-1.234567 2.345678-3.456789 4.567890-5.678901 6.789012-7.890123 8.901234",
       {-1.234567f, 2.345678f, -3.456789f, 4.567890f, -5.678901f, 6.789012f, -7.890123f,
        8.901234f}},
  };
  for (const Case& c : cases) expectFields(c);
}

TEST(FixedField, ACommaEndsAFieldEarly) {
  const Case cases[] = {
      {"1.0,2.0,3.0", {1.0f, 2.0f, 3.0f}},
      {",5", {0.0f, 0.000005f}},  // the second field starts in column 2
      {"1,2,3", {0.000001f, 0.000002f, 0.000003f}},
      {",,,,,,,,9", {}},  // eight empty fields; the 9 lies after them
      {"    1.0,2.5", {1.0f, 2.5f}},
      {"123456789,5", {123.456789f, 0.0f, 0.000005f}},  // a comma in column 10 is field 2's
  };
  for (const Case& c : cases) expectFields(c);
}

TEST(FixedField, OtherWidthsAndBlankColumns) {
  std::array<float, 3> read{};
  EXPECT_EQ(parseFixedFields("  150 -2.5    7", "3F5.2", read), ReadStatus::Ok);
  EXPECT_EQ(read, (std::array<float, 3>{1.5f, -2.5f, 0.07f}));
  std::array<float, 2> two{};
  EXPECT_EQ(parseFixedFields("  1xx  2", "F3.0, 2X, F3.0", two), ReadStatus::Ok);
  EXPECT_EQ(two, (std::array<float, 2>{1.0f, 2.0f}));
}

TEST(FixedField, ConversionErrors) {
  const char* lines[] = {
      "       1x",
      "    1.2.3",
      "       1E",
      "      1E+",
      "       E5",
      "      --1",
      "    1e2e3",
      "\t     1.0",
      "   1.0e39",  // beyond the largest float
      "     1e45",  // 1e39 once the six decimals are taken off
      "      1.0      2.0     abc",
      "    1.0+-2",
  };
  for (const char* line : lines) {
    Eight read{};
    EXPECT_EQ(parseFixedFields(line, "8F9.6", read), ReadStatus::SyntaxError) << line;
  }
}

}  // namespace
}  // namespace terraquake::textio
