// The platform interface on real files in a fresh scratch folder, and real child processes: what
// both sides promise alike. (What only Windows has is in platform_win32_test.cpp.)
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"

namespace terraquake::platform {
namespace {

namespace fs = std::filesystem;
using test_support::readFile;
using test_support::utf8Name;
using test_support::writeFile;

class PlatformTest : public test_support::ScratchFolderTest {
 protected:
  PlatformTest()
      : ScratchFolderTest(utf8Name(fs::temp_directory_path() / "terraquake-platform-"),
                          test_support::WorkIn::ScratchFolder) {}

  void TearDown() override {
    for (const int fd : open_) closeFile(fd);
    ScratchFolderTest::TearDown();
  }

  // Opens `name`, keeping the descriptor to close at the end of the test.
  OpenResult open(const std::string& name, OpenMode mode) {
    const OpenResult opened = openFile(name, mode);
    if (opened.fd >= 0) open_.push_back(opened.fd);
    return opened;
  }

  // Everything `fd` gives until its end; "(read failed)" when a read fails.
  static std::string readAll(int fd) {
    std::string text;
    char buffer[7];  // small, so that a read ends within a line
    while (true) {
      const long got = readSome(fd, buffer, sizeof buffer);
      if (got < 0) return "(read failed)";
      if (got == 0) return text;
      text.append(buffer, static_cast<std::size_t>(got));
    }
  }

  std::vector<int> open_;
};

TEST_F(PlatformTest, WritingReplacesTheFileAndKeepsEveryByte) {
  writeFile("out.txt", "an older and much longer content\r\n");
  const OpenResult opened = open("out.txt", OpenMode::WriteOrCreate);
  ASSERT_GE(opened.fd, 0) << opened.reason;
  EXPECT_EQ(opened.failure, OpenFailure::None);
  // A lone LF and a lone CR stay as they are, and CR LF never becomes CR CR LF.
  EXPECT_TRUE(writeAll(opened.fd, "one\r\ntwo\nthree\r"));
  closeFile(opened.fd);
  open_.clear();
  EXPECT_EQ(readFile("out.txt"), "one\r\ntwo\nthree\r");
}

TEST_F(PlatformTest, ReadingGivesEveryByteAndCreatesAnAbsentFile) {
  writeFile("in.txt", "first\r\nsecond\nthird");
  const OpenResult opened = open("in.txt", OpenMode::ReadOrCreate);
  ASSERT_GE(opened.fd, 0) << opened.reason;
  EXPECT_EQ(readAll(opened.fd), "first\r\nsecond\nthird");

  const OpenResult absent = open("absent.txt", OpenMode::ReadOrCreate);
  ASSERT_GE(absent.fd, 0) << absent.reason;
  EXPECT_EQ(readAll(absent.fd), "");
  EXPECT_TRUE(fs::is_regular_file("absent.txt"));
}

TEST_F(PlatformTest, ReadExistingCreatesNothing) {
  const OpenResult opened = open("absent.txt", OpenMode::ReadExisting);
  EXPECT_LT(opened.fd, 0);
  EXPECT_EQ(opened.failure, OpenFailure::NotFound);
  EXPECT_FALSE(opened.reason.empty());
  EXPECT_FALSE(fs::exists("absent.txt"));
}

TEST_F(PlatformTest, AMissingFolderIsNotFound) {
  for (const OpenMode mode : {OpenMode::ReadOrCreate, OpenMode::WriteOrCreate}) {
    const OpenResult opened = open("no-such-folder/results.txt", mode);
    EXPECT_LT(opened.fd, 0);
    EXPECT_EQ(opened.failure, OpenFailure::NotFound);
    EXPECT_FALSE(opened.mayOpenForReading);
  }
  // A file where a folder should be.
  writeFile("plain.txt", "");
  EXPECT_EQ(open("plain.txt/results.txt", OpenMode::ReadOrCreate).failure, OpenFailure::NotFound);
}

// A folder cannot be opened to read or write its contents, but it opens for reading, and its
// first read fails.
TEST_F(PlatformTest, AFolderOpensOnlyToFailItsFirstRead) {
  fs::create_directory("folder");
  for (const OpenMode mode : {OpenMode::ReadOrCreate, OpenMode::WriteOrCreate}) {
    const OpenResult opened = open("folder", mode);
    EXPECT_LT(opened.fd, 0);
    EXPECT_TRUE(opened.mayOpenForReading);
  }
  const OpenResult reading = open("folder", OpenMode::ReadExisting);
  ASSERT_GE(reading.fd, 0) << reading.reason;
  char buffer[16];
  EXPECT_EQ(readSome(reading.fd, buffer, sizeof buffer), -1);
}

TEST_F(PlatformTest, TwoNamesOfOneFileHaveOneIdentity) {
  writeFile("results.txt", "x");
  writeFile("spectra.txt", "y");
  FileIdentity byName;
  FileIdentity byOtherName;
  FileIdentity other;
  ASSERT_TRUE(identityOfPath("results.txt", byName));
  ASSERT_TRUE(identityOfPath("./results.txt", byOtherName));
  ASSERT_TRUE(identityOfPath("spectra.txt", other));
  EXPECT_EQ(byName, byOtherName);
  EXPECT_NE(byName, other);
  fs::create_directory("sub");
  ASSERT_TRUE(identityOfPath("sub/../results.txt", byOtherName));
  EXPECT_EQ(byName, byOtherName);

  const OpenResult opened = open("results.txt", OpenMode::WriteOrCreate);
  ASSERT_GE(opened.fd, 0);
  FileIdentity ofOpenFile;
  ASSERT_TRUE(identityOfFile(opened.fd, ofOpenFile));
  EXPECT_EQ(ofOpenFile, byName);

  FileIdentity none;
  EXPECT_FALSE(identityOfPath("absent.txt", none));
  EXPECT_FALSE(identityOfPath("", none));
}

TEST_F(PlatformTest, AFileIsNoTerminal) {
  const OpenResult opened = open("file.txt", OpenMode::WriteOrCreate);
  ASSERT_GE(opened.fd, 0);
  EXPECT_FALSE(isTerminal(opened.fd));
  EXPECT_FALSE(isTerminal(-1));
}

// A name that is not UTF-8 at all cannot be opened (a name is never taken in a local code page).
TEST_F(PlatformTest, ANameBeyondAsciiIsUtf8) {
  const std::string name = "Baugrund-M\xc3\xbcnchen.case";
  const OpenResult opened = open(name, OpenMode::WriteOrCreate);
  ASSERT_GE(opened.fd, 0) << opened.reason;
  EXPECT_TRUE(writeAll(opened.fd, "case\r\n"));
  EXPECT_EQ(readFile(fs::path(u8"Baugrund-M\u00fcnchen.case")), "case\r\n");
  FileIdentity identity;
  EXPECT_TRUE(identityOfPath(name, identity));
}

// The platform's child program (platform_test_child) shows what it was given.
class ChildProcessTest : public PlatformTest {
 protected:
  ProcessEnd run(const std::vector<std::string>& arguments, const ChildConsole& console,
                 const std::string& folder = "") {
    std::vector<std::string> argv = {kChild};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    StartResult started = startProcess(argv, folder, console);
    EXPECT_EQ(started.failure, StartFailure::None) << started.error;
    if (started.failure != StartFailure::None) return {};
    return waitForProcess(started.child);
  }

  static constexpr const char* kChild = TERRAQUAKE_PLATFORM_CHILD;
};

TEST_F(ChildProcessTest, ArgumentsArriveAsGiven) {
  // Blanks, quotation marks and backslashes in every position, an empty argument, and UTF-8.
  const std::vector<std::string> arguments = {"plain",
                                              "two words",
                                              "",
                                              "say \"hi\"",
                                              "C:\\runs\\acc.txt",
                                              "trailing\\",
                                              "\\\"quoted\\\"",
                                              "\\\\",
                                              "tab\there",
                                              "M\xc3\xbcnchen",
                                              "a\\\\\"b",
                                              "\"",
                                              "ends with \\\\"};
  writeFile("in.txt", "");
  const ProcessEnd end = run(arguments, {"in.txt", "out.txt", "err.txt"});
  EXPECT_FALSE(end.signalled);
  EXPECT_EQ(end.status, 3);
  std::string shown;
  for (const std::string& argument : arguments) shown += "[" + argument + "]\n";
  EXPECT_EQ(readFile("out.txt"), shown);
}

TEST_F(ChildProcessTest, TheConsoleIsOnTheFilesAndTheFolderIsTheOneGiven) {
  fs::create_directory("work");
  writeFile("in.txt", "typed\r\nlines\n");
  writeFile("out.txt", "an older and much longer content");
  const ProcessEnd end = run({"shown"}, {"in.txt", "out.txt", "err.txt"}, "work");
  EXPECT_EQ(end.status, 3);
  // The child's own line ends come out as written: "\n" stays "\n".
  EXPECT_EQ(readFile("out.txt"), "[shown]\ntyped\r\nlines\n");
  EXPECT_EQ(readFile("err.txt"), "in work\n");
}

TEST_F(ChildProcessTest, TheNullDeviceGivesNoInput) {
  const ProcessEnd end = run({}, {kNullDevice, "out.txt", "err.txt"});
  EXPECT_EQ(end.status, 3);
  EXPECT_EQ(readFile("out.txt"), "");
}

TEST_F(ChildProcessTest, WhatCannotStartIsTold) {
  writeFile("not-a-program", "just text");
  StartResult started =
      startProcess({utf8Name(fs::absolute("not-a-program"))}, "", {"", "out.txt", "err.txt"});
  EXPECT_EQ(started.failure, StartFailure::Program);
  EXPECT_NE(started.error.find("not-a-program"), std::string::npos) << started.error;

  started = startProcess({kChild}, "", {"", "no-such-folder/out.txt", "err.txt"});
  EXPECT_EQ(started.failure, StartFailure::ConsoleFile);
  EXPECT_NE(started.error.find("no-such-folder/out.txt"), std::string::npos) << started.error;
}

}  // namespace
}  // namespace terraquake::platform
