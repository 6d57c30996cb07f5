#include "convert/accelerogram_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert/source_record.h"
#include "textio/fixed_field.h"
#include "textio/input_stream.h"

namespace terraquake::convert {
namespace {

std::unique_ptr<SourceRecord> recordOf(const std::vector<float>& samples, float DT = 0.01f) {
  auto record = std::make_unique<SourceRecord>();
  record->pointCount = static_cast<int32_t>(samples.size());
  record->DT = DT;
  for (std::size_t i = 0; i < samples.size(); ++i) record->samples[i] = samples[i];
  return record;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "a record without CR LF";
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The header, then eight F9.6 fields to a record, the last record holding the three left over.
TEST(AccelerogramFile, Layout) {
  const auto record = recordOf({0.5f, -0.25f, 0.0f, 0.0000004f, -0.0000006f, 1.0f, -1.0f, 0.123456f,
                                99.999992f, -9.999999f, 0.0625f});
  std::string text;
  formatAccelerogram(*record, "Header line", text);
  EXPECT_EQ(text,
            "Header line\r\n"
            " 0.500000-0.250000 0.000000 0.000000-0.000001 1.000000-1.000000 0.123456\r\n"
            "99.999992-9.999999 0.062500\r\n");
}

// Exactly eight samples: one full record and nothing after it.
TEST(AccelerogramFile, WholeRecordsOnly) {
  const auto record = recordOf({1, 2, 3, 4, 5, 6, 7, 8});
  std::string text;
  formatAccelerogram(*record, "H", text);
  EXPECT_EQ(text,
            "H\r\n 1.000000 2.000000 3.000000 4.000000 5.000000 6.000000 7.000000 8.000000\r\n");
}

// F9.6 holds up to 99.999999 and down to -9.999999 (the sign takes a column); what would be
// written as asterisks, and what is not a number, is refused.
TEST(AccelerogramFile, SamplesThatFit) {
  struct Case {
    float sample;
    bool fits;
  };
  const Case cases[] = {
      {0.0f, true},
      {std::nextafter(100.0f, 0.0f), true},  // 99.99999237...: 99.999992
      {100.0f, false},                       // the float nearest 99.9999995
      {std::nextafter(-10.0f, 0.0f), true},  // -9.99999905: -9.999999
      {-10.0f, false},
      {-99.0f, false},
      {std::numeric_limits<float>::infinity(), false},
      {std::numeric_limits<float>::quiet_NaN(), false},
  };
  for (const Case& c : cases) {
    const auto record = recordOf({0.1f, c.sample});
    std::string error;
    EXPECT_EQ(checkSamplesFit(*record, error), c.fits) << c.sample;
    EXPECT_EQ(error.empty(), c.fits) << error;
  }
}

TEST(AccelerogramFile, RefusalNamesTheSample) {
  const auto record = recordOf({0.1f, -0.2f, 0.3f, -981.0f, 500.0f}, 0.005f);
  std::string error;
  EXPECT_FALSE(checkSamplesFit(*record, error));
  EXPECT_EQ(error,
            "sample 4 (t = 0.02 s) is -981 g, which the F9.6 fields of an accelerogram file "
            "cannot hold (-9.999999 to 99.999999 g): are the values in m/s2 or cm/s2 (--units)?");
}

TEST(AccelerogramFile, Header) {
  auto record = recordOf({1, 2, 3}, 0.005f);
  record->format = SourceFormat::Peer;
  record->title = "SYNTHETIC EVENT, TEST STATION, 090";
  EXPECT_EQ(headerText(*record, "rec.at2"),
            "Converted from rec.at2 (PEER record: SYNTHETIC EVENT, TEST STATION, 090): 3 points, "
            "DT 0.005 s, acceleration in g");
  record->format = SourceFormat::TwoColumns;
  record->title.clear();
  EXPECT_EQ(headerText(*record, "acc.txt"),
            "Converted from acc.txt (time and acceleration columns): 3 points, DT 0.005 s, "
            "acceleration in g");
  record->format = SourceFormat::OneColumn;
  EXPECT_EQ(headerText(*record, "a\rb\tc"),
            "Converted from a b c (acceleration column): 3 points, DT 0.005 s, acceleration in g");
}

// PEER text to accelerogram file and back through the program's own 8F9.6 reader: every sample
// comes back as its value rounded to six decimals; the fields after the last sample read 0.
TEST(AccelerogramFile, RoundTripThroughTheFixedFieldReader) {
  const std::string peer =
      "PEER NGA STRONG MOTION DATABASE RECORD\r\n"
      "SYNTHETIC EVENT\r\n"
      "ACCELERATION TIME HISTORY IN UNITS OF G\r\n"
      "NPTS=   10, DT=   .0200 SEC\r\n"
      "  .1234500E-01  -.2500000E+00   .9999999E+02  -.9999999E+01   .1234567E-02\r\n"
      "  -.6000000E-06  .4000000E-06   .1000000E+01  -.3333333E+00   .6666666E+00\r\n";
  const std::array<float, 10> expected = {0.012345f,  -0.25f, 99.999992f, -9.999999f, 0.001235f,
                                          -0.000001f, 0.0f,   1.0f,       -0.333333f, 0.666667f};
  const auto record = std::make_unique<SourceRecord>();
  std::string error;
  std::string warnings;
  textio::InputStream input(peer);
  ASSERT_TRUE(readSourceRecord(input, "rec.at2", {}, *record, error, warnings)) << error;
  ASSERT_TRUE(checkSamplesFit(*record, error)) << error;
  std::string text;
  formatAccelerogram(*record, headerText(*record, "rec.at2"), text);

  const std::vector<std::string> lines = linesOf(text);
  ASSERT_EQ(lines.size(), 3u);
  std::array<float, 16> read{};
  for (std::size_t r = 0; r < 2; ++r) {
    std::array<float, 8> fields{};
    ASSERT_EQ(textio::parseFixedFields(lines[r + 1], "8F9.6", fields), textio::ReadStatus::Ok)
        << lines[r + 1];
    for (std::size_t k = 0; k < 8; ++k) read[8 * r + k] = fields[k];
  }
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(read[i], expected[i]) << i;
  for (std::size_t i = expected.size(); i < read.size(); ++i) EXPECT_EQ(read[i], 0.0f) << i;
}

}  // namespace
}  // namespace terraquake::convert
