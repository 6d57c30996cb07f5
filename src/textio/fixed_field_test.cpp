// Fixed-field input: the accelerogram's 8F9.6 data lines and a few other widths. Expected values
// are the float nearest to the decimal value the field denotes.
#include "textio/fixed_field.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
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

// Fields of every shape an F9.6 column holds (a sign or none; up to nine digits with the point
// anywhere or nowhere; an exponent or none; blanks before or among them), each read alone, against
// strtof of the decimal number the field stands for: the nearest float, ties to even. The digits
// come from a small linear congruential generator; the significands run up to 10^9 and so cross
// 2^24, where the reader leaves the single-precision quotient for the long way.
TEST(FixedField, EveryFieldShapeGivesTheNearestFloat) {
  uint32_t state = 20240917u;
  const auto next = [&state](uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  };
  int32_t compared = 0;
  for (int32_t trial = 0; trial < 200000; ++trial) {
    std::string field;
    if (next(3) == 0) field += next(2) == 0 ? '-' : '+';
    const bool point = next(4) != 0;
    const bool withExponent = next(4) == 0;
    const uint32_t room =
        9 - static_cast<uint32_t>(field.size()) - (point ? 1 : 0) - (withExponent ? 3 : 0);
    const auto digits = static_cast<int32_t>(1 + next(room));
    const auto pointAt = point ? static_cast<int32_t>(next(static_cast<uint32_t>(digits) + 1)) : -1;
    std::string mantissa;
    for (int32_t k = 0; k <= digits; ++k) {
      if (k == pointAt) mantissa += '.';
      if (k < digits) mantissa += static_cast<char>('0' + next(next(4) == 0 ? 1 : 10));
    }
    field += mantissa;
    int32_t exponent = 0;
    if (withExponent) {
      exponent = static_cast<int32_t>(next(13)) - 6;
      field += (exponent < 0 ? "E" : "E+") + std::to_string(exponent);
    }
    // Without a point the last six digits are decimals.
    if (pointAt < 0) exponent -= 6;
    const std::string decimal =
        (field[0] == '-' ? "-" : "") + mantissa + "e" + std::to_string(exponent);
    // The blanks that fill the columns go before the field, or one in four anywhere in it
    // (blanks are ignored wherever they stand).
    std::string line = field;
    const bool scattered = next(4) == 0;
    while (line.size() < 9) {
      line.insert(scattered ? next(static_cast<uint32_t>(line.size()) + 1) : 0, 1, ' ');
    }
    std::array<float, 1> read{-99.0f};
    ASSERT_EQ(parseFixedFields(line, "F9.6", read), ReadStatus::Ok) << '"' << line << '"';
    const float want = std::strtof(decimal.c_str(), nullptr);
    ASSERT_EQ(std::bit_cast<uint32_t>(read[0]), std::bit_cast<uint32_t>(want))
        << '"' << line << "\" gave " << read[0] << ", " << decimal << " is " << want;
    ++compared;
  }
  EXPECT_EQ(compared, 200000);
}

// Decimal values halfway between two neighbouring floats and beside them: the float of even
// significand at a tie. 2^24 + 1 = 16777217 lies halfway between 16777216 (even) and 16777218;
// 16777219 between 16777218 and 16777220 (even). 13421780E7 in F10.6 is 13421780 x 10 =
// 134217800, halfway between 134217792 = 16 x 8388612 (even) and 134217808, a tie that the
// single-precision product itself must decide.
TEST(FixedField, TiesBetweenFloatsGoToTheEvenOne) {
  struct Tie {
    const char* line;
    float value;
  };
  const Tie ties[] = {
      {"16777217.", 16777216.0f},
      {"16777219.", 16777220.0f},
      {"16777215.", 16777215.0f},
      {"13421780E7", 134217792.0f},
      {"16777215E9", 16777215000.0f},  // 16777214976, the nearest
                                       // float
      {"   1.5E-6", 1.5e-6f},
  };
  for (const Tie& tie : ties) {
    std::array<float, 1> read{};
    const std::string_view line = tie.line;
    const Layout layout = "F10.6";
    ASSERT_EQ(parseFixedFields(line, layout, read), ReadStatus::Ok) << line;
    EXPECT_EQ(std::bit_cast<uint32_t>(read[0]), std::bit_cast<uint32_t>(tie.value))
        << line << " gave " << read[0];
  }
}

}  // namespace
}  // namespace terraquake::textio
