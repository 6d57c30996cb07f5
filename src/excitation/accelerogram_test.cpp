#include "excitation/accelerogram.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "support/test_support.h"
#include "textio/channels.h"
#include "textio/run_error.h"

namespace terraquake::excitation {
namespace {

using test_support::writeFile;

// The arrays are large for the stack of a test.
Accelerogram record;

void setRecord(std::initializer_list<float> samples, int32_t count) {
  record.samples.fill(0.0f);
  std::size_t i = 0;
  for (const float s : samples) record.samples[i++] = s;
  record.count = count;
}

TEST(PeakMagnitude, LargestAbsoluteSample) {
  setRecord({0.1f, -0.31f, 0.25f}, 3);
  EXPECT_EQ(peakMagnitude(record), 0.31f);
  setRecord({-0.4f, 0.4f}, 2);
  EXPECT_EQ(peakMagnitude(record), 0.4f);
  // Only samples 1 to n count.
  setRecord({0.1f, 0.2f, 0.9f}, 2);
  EXPECT_EQ(peakMagnitude(record), 0.2f);
  setRecord({0.0f, 0.0f}, 2);
  EXPECT_EQ(peakMagnitude(record), 0.0f);
  setRecord({0.5f}, 0);
  EXPECT_EQ(peakMagnitude(record), 0.0f);
  setRecord({0.5f}, -3);
  EXPECT_EQ(peakMagnitude(record), 0.0f);
}

// Expected values: (amax x) / p worked out in double from the binary32 inputs (amax = 0.2f,
// p = 0.31f) and rounded to binary32. The largest magnitude, negative here, becomes -amax
// exactly; 0.12 and 0.10 are the cases where scaling by a single-precision amax / p, or
// rounding the product before the division, would give the neighbouring float.
TEST(RescaleToPeak, ProductFirstThenDivision) {
  setRecord({-0.31f, 0.25f, 0.12f, 0.10f, 0.0f}, 5);
  EXPECT_EQ(scaleToPeak(record, 0.2f), 0.31f);
  EXPECT_EQ(record.samples[0], -0.2f);
  EXPECT_EQ(record.samples[1], 0.161290318f);
  EXPECT_EQ(record.samples[2], 0.0774193555f);
  EXPECT_EQ(record.samples[3], 0.0645161271f);
  EXPECT_EQ(record.samples[4], 0.0f);
}

TEST(RescaleToPeak, EqualAndOppositeExtremesBothEndAtAmax) {
  setRecord({0.0f, 0.43f, -0.1f, -0.43f}, 4);
  scaleToPeak(record, 0.35f);
  EXPECT_EQ(record.samples[1], 0.35f);
  EXPECT_EQ(record.samples[3], -0.35f);
  EXPECT_EQ(record.samples[0], 0.0f);
}

TEST(RescaleToPeak, OnlySamplesOneToN) {
  setRecord({0.5f, 0.25f, 0.125f}, 2);
  scaleToPeak(record, 1.0f);
  EXPECT_EQ(record.samples[0], 1.0f);
  EXPECT_EQ(record.samples[1], 0.5f);
  EXPECT_EQ(record.samples[2], 0.125f);
}

TEST(RecordSamples, SpanOfSamplesOneToN) {
  setRecord({1.0f, 2.0f, 3.0f}, 2);
  EXPECT_EQ(recordSamples(record).size(), 2u);
  EXPECT_EQ(recordSamples(record).data(), record.samples.data());
  record.count = 0;
  EXPECT_TRUE(recordSamples(record).empty());
  record.count = -5;
  EXPECT_TRUE(recordSamples(record).empty());
  record.count = kMaxSamples;
  EXPECT_EQ(recordSamples(record).size(), 9999u);
}

// A data line of eight F9.6 fields holding first/1000, (first + 1)/1000, ...
std::string dataLine(int32_t first) {
  std::string line;
  for (int32_t k = 0; k < 8; ++k) {
    char field[16];
    std::snprintf(field, sizeof field, "%9.6f", (first + k) / 1000.0);
    line += field;
  }
  return line + "\r\n";
}

cases::MotionSettings motionFor(const char* file, int32_t pointCount) {
  cases::MotionSettings motion;
  motion.accelerogramFile = textio::FileName::from(file);
  motion.pointCount = pointCount;
  motion.DT = 0.01f;
  motion.amax = 0.3f;
  motion.cycleRatio = 0.65f;
  return motion;
}

// Each read in a fresh scratch folder, through the channels of a run whose console is in memory
// (nothing is typed, and the read shows nothing).
class ReadAccelerogram : public test_support::ScratchFolderTest {
 protected:
  ReadAccelerogram()
      : ScratchFolderTest(
            (std::filesystem::temp_directory_path() / "terraquake-excitation-").string(),
            test_support::WorkIn::ScratchFolder) {}

  void SetUp() override {
    ScratchFolderTest::SetUp();
    record.samples.fill(7.0f);  // whatever an earlier use left
    record.count = 99;
  }
  void TearDown() override {
    EXPECT_EQ(shown_, "");
    ScratchFolderTest::TearDown();
  }

  void read(const cases::MotionSettings& motion) { record = readAccelerogram(channels_, motion); }

  // The report line of the error that the read throws; "no error" when it throws none.
  std::string failureOf(const cases::MotionSettings& motion) {
    try {
      readAccelerogram(channels_, motion);
    } catch (const textio::RunError& error) {
      return error.reportLine();
    } catch (const textio::Refusal& refusal) {
      return refusal.reportLine();
    }
    return "no error";
  }

  std::string shown_;
  textio::RunChannels channels_{"", shown_};
};

// n = 20: two whole lines give samples 1 to 16; 17 to 20 stay 0.0 although line 4 holds four
// more values. The header is never interpreted, numbers or not.
TEST_F(ReadAccelerogram, OnlyWholeLinesAreRead) {
  writeFile("acc.txt", "  20  0.01  header with numbers 1 2 3\r\n" + dataLine(1) + dataLine(9) +
                           dataLine(17) + dataLine(25));
  read(motionFor("acc.txt", 20));
  EXPECT_EQ(record.count, 20);
  for (int32_t i = 1; i <= 16; ++i) {
    EXPECT_EQ(record.samples[static_cast<std::size_t>(i - 1)], static_cast<float>(i / 1000.0))
        << "sample " << i;
  }
  for (std::size_t i = 16; i < record.samples.size(); ++i) {
    ASSERT_EQ(record.samples[i], 0.0f) << "sample " << i + 1;
  }
}

// A field without a decimal point takes its last six digits as decimals; a short line is blank
// padded; n = 8 reads exactly one line (the file has no second one).
TEST_F(ReadAccelerogram, FieldConversionAndOneLine) {
  writeFile("one.txt", "header\n   125000-0.250000      1.5\n");
  read(motionFor("one.txt", 8));
  const float expected[8] = {0.125f, -0.25f, 1.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(record.samples[i], expected[i]) << i;
}

// n = 9999 fills 1249 lines, samples 1 to 9992; the last seven stay 0.0 and nothing is stored
// beyond the capacity.
TEST_F(ReadAccelerogram, FullCapacity) {
  std::string text = "header\n";
  for (int32_t r = 0; r < 1250; ++r) text += dataLine(1 + 8 * (r % 100));
  writeFile("full.txt", text);
  read(motionFor("full.txt", 9999));
  EXPECT_EQ(record.count, 9999);
  EXPECT_EQ(record.samples[0], 0.001f);
  EXPECT_EQ(record.samples[9991], 0.392f);  // data line 1249 repeats line 49: 0.385 ... 0.392
  for (std::size_t i = 9992; i < 9999; ++i) EXPECT_EQ(record.samples[i], 0.0f) << i;
}

TEST_F(ReadAccelerogram, FewerPointsThanALineReadOnlyTheHeader) {
  writeFile("short.txt", "header only\n");
  read(motionFor("short.txt", 7));
  EXPECT_EQ(record.count, 7);
  for (std::size_t i = 0; i < 9999; ++i) ASSERT_EQ(record.samples[i], 0.0f) << i;
}

TEST_F(ReadAccelerogram, ReadProblemsThrowTheirReports) {
  writeFile("few.txt", "header\n" + dataLine(1));
  writeFile("bad.txt", "header\n 0.1000000.2x0000\n");
  writeFile("empty.txt", "");
  struct ReadCase {
    const char* file;
    int32_t pointCount;
    const char* line;
  };
  const ReadCase cases[] = {
      // The file ends before line 1 + n / 8.
      {"few.txt", 16, "terraquake: severe (24): end-of-file during read, unit 5, file few.txt\n"},
      {"bad.txt", 8, "terraquake: severe (64): input conversion error, unit 5, file bad.txt\n"},
      // Not even the header line.
      {"empty.txt", 0,
       "terraquake: severe (24): end-of-file during read, unit 5, file empty.txt\n"},
      // A missing file is left behind empty, and its first line is missing.
      {"none.txt", 8, "terraquake: severe (24): end-of-file during read, unit 5, file none.txt\n"},
  };
  for (const ReadCase& c : cases) {
    EXPECT_EQ(failureOf(motionFor(c.file, c.pointCount)), c.line) << c.file;
  }
  EXPECT_TRUE(std::filesystem::is_regular_file("none.txt"));
  EXPECT_EQ(std::filesystem::file_size("none.txt"), 0u);
}

TEST_F(ReadAccelerogram, PointCountAboveCapacityIsRefusedBeforeTheFileIsOpened) {
  EXPECT_EQ(failureOf(motionFor("big.txt", 10000)),
            "terraquake: error: number of points 10000 exceeds 9999\n");
  EXPECT_FALSE(std::filesystem::exists("big.txt"));
  EXPECT_EQ(channels_.fileName(textio::Channel::Reading), "");
}

}  // namespace
}  // namespace terraquake::excitation
