// The one line reader: lines of a text in memory or of a file, their numbers, their ends, and the
// two error texts every reader reports.
#include "textio/line_reader.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "support/test_support.h"
#include "textio/input_stream.h"

namespace terraquake::textio {
namespace {

// Every line the reader gives, each with its number, until it stops; `error` is what it reported
// at the stop.
struct Reading {
  std::vector<std::string> lines;
  std::vector<int32_t> numbers;
  std::string error;
};

Reading readAll(InputStream& input, std::string_view fileName) {
  LineReader reader(input, fileName);
  Reading reading;
  std::string_view line;
  while (reader.next(line, reading.error)) {
    reading.lines.emplace_back(line);
    reading.numbers.push_back(reader.lineNumber());
  }
  return reading;
}

Reading readText(std::string_view text) {
  InputStream input(text);
  return readAll(input, "mean.txt");
}

using Lines = std::vector<std::string>;

TEST(LineReader, LinesWithoutTheirEnds) {
  struct LinesCase {
    const char* text;
    Lines lines;
  };
  const LinesCase cases[] = {
      {"", {}},
      {"one\n", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo\r\nthree", {"one", "two", "three"}},  // the last line without its end
      {"\n\r\n\n", {"", "", ""}},
      {"a\rb\r\n", {"a\rb"}},  // a CR inside a line is text
      {"last\r", {"last"}},    // a CR at the very end is the line end
      {"tab\there \n", {"tab\there "}},
  };
  for (const LinesCase& c : cases) {
    const Reading reading = readText(c.text);
    EXPECT_EQ(reading.lines, c.lines) << c.text;
    EXPECT_EQ(reading.error, "") << c.text;
  }
}

TEST(LineReader, LinesAreNumberedFromOne) {
  InputStream input(std::string_view("a\n\nc\n"));
  LineReader reader(input, "mean.txt");
  EXPECT_EQ(reader.lineNumber(), 0);
  std::string_view line;
  std::string error;
  for (int32_t number = 1; number <= 3; ++number) {
    ASSERT_TRUE(reader.next(line, error));
    EXPECT_EQ(reader.lineNumber(), number);
  }
  EXPECT_EQ(line, "c");
  EXPECT_FALSE(reader.next(line, error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(reader.lineNumber(), 3);
}

// 4096 characters are a line; one more is reported with the number of the line.
TEST(LineReader, LongLines) {
  const std::string longest(4096, 'x');
  Reading reading = readText("first\r\n" + longest + "\r\nthird\r\n");
  EXPECT_EQ(reading.lines, (Lines{"first", longest, "third"}));
  EXPECT_EQ(reading.error, "");

  reading = readText("first\r\nsecond\r\n" + longest + "y\r\nfourth\r\n");
  EXPECT_EQ(reading.lines, (Lines{"first", "second"}));
  EXPECT_EQ(reading.error, "line 3 of mean.txt is longer than 4096 characters");

  reading = readText(longest + longest);  // without a line end
  EXPECT_EQ(reading.lines, Lines{});
  EXPECT_EQ(reading.error, "line 1 of mean.txt is longer than 4096 characters");
}

class LineReaderOnFiles : public test_support::ScratchFolderTest {
 protected:
  LineReaderOnFiles()
      : ScratchFolderTest(
            (std::filesystem::temp_directory_path() / "terraquake-line-reader-").string()) {}

  Reading readFileNamed(const std::filesystem::path& path, std::string_view shownName) {
    const int fd =
        platform::openFile(test_support::utf8Name(path), platform::OpenMode::ReadExisting).fd;
    EXPECT_GE(fd, 0) << path;
    InputStream input(fd);
    Reading reading = readAll(input, shownName);
    platform::closeFile(fd);
    return reading;
  }
};

TEST_F(LineReaderOnFiles, ADirectoryCannotBeRead) {
  std::filesystem::create_directory(dir_ / "motions");
  const Reading reading = readFileNamed(dir_ / "motions", "motions");
  EXPECT_EQ(reading.lines, Lines{});
  EXPECT_EQ(reading.error, "cannot read motions");
}

// More text than one read takes in, with a CR LF split between two reads: every line whole, none
// with a CR left on it.
TEST_F(LineReaderOnFiles, LinesAcrossReads) {
  std::string text;
  Lines lines;
  // Sixteen lines of 4002 bytes end at byte 64032; the seventeenth puts its CR at byte 65535, the
  // last one of the first read, and its LF first in the next.
  for (int32_t k = 0; k < 16; ++k) lines.push_back(std::string(4000, static_cast<char>('a' + k)));
  lines.push_back(std::string(65535 - 64032, 'q'));
  for (int32_t k = 0; k < 40; ++k) lines.push_back("line " + std::to_string(k + 18));
  for (const std::string& line : lines) text += line + "\r\n";
  ASSERT_EQ(text.substr(65535, 2), "\r\n");
  test_support::writeFile(dir_ / "long.txt", text);

  const Reading fromFile = readFileNamed(dir_ / "long.txt", "long.txt");
  EXPECT_EQ(fromFile.lines, lines);
  EXPECT_EQ(fromFile.error, "");
  EXPECT_EQ(fromFile.numbers.back(), 57);
  EXPECT_EQ(readText(text).lines, lines);
}

TEST(NextLine, LinesOfATextInMemory) {
  struct NextLineCase {
    const char* text;
    Lines lines;
  };
  const NextLineCase cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\n", {"a\rb"}},
      {"last\r", {"last"}},
  };
  for (const NextLineCase& c : cases) {
    std::string_view text = c.text;
    std::string_view line;
    Lines lines;
    while (nextLine(text, line)) lines.emplace_back(line);
    EXPECT_EQ(lines, c.lines) << c.text;
    EXPECT_TRUE(text.empty()) << c.text;
  }
}

TEST(LineLocation, Text) {
  EXPECT_EQ(lineLocation("acc.txt", 12), "line 12 of acc.txt");
  EXPECT_EQ(lineLocation("", 1), "line 1 of ");
}

}  // namespace
}  // namespace terraquake::textio
