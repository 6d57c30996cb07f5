// The channels on real files in a fresh temporary folder, the console attached to two files there,
// and the error reports that end a run (death tests comparing the whole report line).
#include "textio/channels.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/test_support.h"
#include "textio/error_report.h"

namespace terraquake::textio {
namespace {

using test_support::readFile;
using test_support::writeFile;

// A regular expression matching exactly `line` and its LF, nothing before or after.
std::string wholeLine(std::string_view line) {
  std::string pattern = "^";
  for (char c : line) {
    if (std::string_view(".[]()*+?{}|^$\\").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern + "\n$";
}

std::string severe(std::string_view numberAndMessage) {
  return wholeLine("terraquake: severe " + std::string(numberAndMessage));
}

class ChannelsTest : public test_support::ScratchFolderTest {
 protected:
  ChannelsTest()
      : ScratchFolderTest((std::filesystem::temp_directory_path() / "terraquake-textio-").string(),
                          test_support::WorkIn::ScratchFolder) {}

  void SetUp() override {
    ScratchFolderTest::SetUp();
    if (HasFatalFailure()) return;
    type("");
  }

  void TearDown() override {
    closeAllChannels();
    test_support::closeConsoleFiles(console_);
    attachConsole(0, 1);
    ScratchFolderTest::TearDown();
  }

  // The console: `answers` is what is typed; what it shows collects in a file.
  void type(const std::string& answers) {
    test_support::openConsoleFiles("console-input", answers, "console-output", console_);
    ASSERT_GE(console_.inputFd, 0);
    ASSERT_GE(console_.outputFd, 0);
    attachConsole(console_.inputFd, console_.outputFd);
  }

  // The console output goes to `fd` (owned by the test from now on).
  void showOn(int fd) {
    ASSERT_GE(fd, 0);
    if (console_.outputFd >= 0) ::close(console_.outputFd);
    console_.outputFd = fd;
    attachConsole(console_.inputFd, console_.outputFd);
  }

  static std::string shown() { return readFile("console-output"); }

 private:
  test_support::ConsoleFiles console_;
};

using ChannelsDeathTest = ChannelsTest;

// Permissions deny nothing to root: under root the test folder is opened to others and the
// statement of a death test runs as the unprivileged user "nobody" (uid and gid 65534).
void allowOthers(const char* folder) {
  if (::geteuid() == 0) ::chmod(folder, 0755);
}

void withoutPrivileges() {
  if (::geteuid() != 0) return;
  if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
    std::_Exit(99);  // shows as a wrong exit status in the death test
  }
}

TEST_F(ChannelsTest, ConsoleRecordsAndAnswers) {
  type("\n   \n 42 rest of line\n7\n'my file.txt'\nS\n");
  writeRecords(Channel::ConsoleOutput, "/ ' Number of layers -> ' $");
  int32_t first = 0;
  readFreeForm(Channel::ConsoleInput, {first});
  writeRecords(Channel::ConsoleOutput, "I4", {first});
  int32_t second = 0;
  readFreeForm(Channel::ConsoleInput, {second});
  FileName name;
  char letter = ' ';
  readFreeForm(Channel::ConsoleInput, {name});
  readFreeForm(Channel::ConsoleInput, {letter});
  EXPECT_EQ(first, 42);
  EXPECT_EQ(second, 7);
  EXPECT_EQ(name.trimmed(), "my file.txt");
  EXPECT_EQ(letter, 'S');
  EXPECT_EQ(shown(), "\r\n Number of layers ->   42\r\n");
}

TEST_F(ChannelsTest, ConsumeLineIfAnyReportsTheEndOfInput) {
  type("whatever is typed\n\n");
  EXPECT_TRUE(consumeLineIfAny(Channel::ConsoleInput));
  EXPECT_TRUE(consumeLineIfAny(Channel::ConsoleInput));  // an empty line
  EXPECT_FALSE(consumeLineIfAny(Channel::ConsoleInput));
  type("");
  EXPECT_FALSE(consumeLineIfAny(Channel::ConsoleInput));
}

TEST_F(ChannelsTest, WritingReplacesTheFileAndEndsRecordsWithCrLf) {
  writeFile("out.txt", "an older and much longer content\n");
  openForWriting(FileName::from("out.txt"));
  writeRecords(Channel::Writing, "' Tmin' / 3F8.3", {0.05f, 4.0f, 0.05f});
  EXPECT_EQ(readFile("out.txt"), " Tmin\r\n   0.050   4.000   0.050\r\n");
}

TEST_F(ChannelsTest, TheNameIsUsedWithoutItsLeadingAndTrailingBlanks) {
  openForWriting(FileName::from("   results.txt"));
  writeRecords(Channel::Writing, "'x'");
  EXPECT_EQ(readFile("results.txt"), "x\r\n");
  EXPECT_EQ(channelFileName(Channel::Writing), "results.txt");
}

TEST_F(ChannelsTest, TheSameFileUnderAnotherNameContinues) {
  openForWriting(FileName::from("results.txt"));
  writeRecords(Channel::Writing, "'results'");
  openForWriting(FileName::from("./results.txt"));
  writeRecords(Channel::Writing, "'spectra'");
  openForWriting(FileName::from("results.txt"));
  writeRecords(Channel::Writing, "'more'");
  EXPECT_EQ(readFile("results.txt"), "results\r\nspectra\r\nmore\r\n");
}

TEST_F(ChannelsTest, AnotherFileClosesThePreviousOne) {
  openForWriting(FileName::from("case.txt"));
  writeRecords(Channel::Writing, "'case'");
  openForWriting(FileName::from("results.txt"));
  writeRecords(Channel::Writing, "'results'");
  // case.txt is no longer the open file: naming it again replaces it.
  openForWriting(FileName::from("case.txt"));
  writeRecords(Channel::Writing, "'again'");
  EXPECT_EQ(readFile("case.txt"), "again\r\n");
  EXPECT_EQ(readFile("results.txt"), "results\r\n");
}

TEST_F(ChannelsTest, ReadingContinuesOnTheSameFileAndRestartsOnAReopenedOne) {
  writeFile("case.txt", "1\n2\n3\n");
  writeFile("acc.txt", "header\n  1.00000  2.00000    3,4\n");
  int32_t value = 0;
  openForReading(FileName::from("case.txt"));
  readFreeForm(Channel::Reading, {value});
  EXPECT_EQ(value, 1);
  openForReading(FileName::from("./case.txt"));
  readFreeForm(Channel::Reading, {value});
  EXPECT_EQ(value, 2);

  openForReading(FileName::from("acc.txt"));
  readFreeForm(Channel::Reading);
  std::array<float, 8> samples{};
  samples.fill(-1.0f);
  readFixedFields(Channel::Reading, "8F9.6", samples);
  EXPECT_EQ(samples, (std::array<float, 8>{1.0f, 2.0f, 0.000003f, 0.000004f, 0, 0, 0, 0}));

  openForReading(FileName::from("case.txt"));
  readFreeForm(Channel::Reading, {value});
  EXPECT_EQ(value, 1);
}

TEST_F(ChannelsTest, AMissingInputFileIsLeftBehindEmpty) {
  openForReading(FileName::from("missing.txt"));
  EXPECT_TRUE(std::filesystem::is_regular_file("missing.txt"));
  EXPECT_EQ(std::filesystem::file_size("missing.txt"), 0u);
}

TEST_F(ChannelsTest, ChannelFileNames) {
  EXPECT_EQ(channelFileName(Channel::ConsoleOutput), "CONOUT$");
  EXPECT_EQ(channelFileName(Channel::ConsoleInput), "CONIN$");
  EXPECT_EQ(channelFileName(Channel::Reading), "");
  openForReading(FileName::from(" acc.txt "));
  EXPECT_EQ(channelFileName(Channel::Reading), "acc.txt");
}

TEST_F(ChannelsDeathTest, EndOfFile) {
  openForReading(FileName::from("acc.txt"));
  EXPECT_EXIT(readFreeForm(Channel::Reading, {}), testing::ExitedWithCode(1),
              severe("(24): end-of-file during read, unit 5, file acc.txt"));
  std::array<float, 8> samples{};
  EXPECT_EXIT(readFixedFields(Channel::Reading, "8F9.6", samples), testing::ExitedWithCode(1),
              severe("(24): end-of-file during read, unit 5, file acc.txt"));
  int32_t value = 0;
  type("\n\n");
  EXPECT_EXIT(readFreeForm(Channel::ConsoleInput, {value}), testing::ExitedWithCode(1),
              severe("(24): end-of-file during read, unit -4, file CONIN$"));
}

TEST_F(ChannelsDeathTest, SyntaxErrors) {
  type("word\n");
  int32_t value = 0;
  EXPECT_EXIT(readFreeForm(Channel::ConsoleInput, {value}), testing::ExitedWithCode(1),
              severe("(59): list-directed I/O syntax error, unit -4, file CONIN$"));
  writeFile("case.txt", "1.2.3\n");
  openForReading(FileName::from("case.txt"));
  float real = 0.0f;
  EXPECT_EXIT(readFreeForm(Channel::Reading, {real}), testing::ExitedWithCode(1),
              severe("(59): list-directed I/O syntax error, unit 5, file case.txt"));
  writeFile("acc.txt", "  1.00000  2.0000x\n");
  openForReading(FileName::from("acc.txt"));
  std::array<float, 8> samples{};
  EXPECT_EXIT(readFixedFields(Channel::Reading, "8F9.6", samples), testing::ExitedWithCode(1),
              severe("(64): input conversion error, unit 5, file acc.txt"));
}

TEST_F(ChannelsDeathTest, OpenFailures) {
  EXPECT_EXIT(openForWriting(FileName::from("nodir/results.txt")), testing::ExitedWithCode(1),
              severe("(29): file not found, unit 6, file nodir/results.txt"));
  EXPECT_EXIT(openForReading(FileName::from("nodir/acc.txt")), testing::ExitedWithCode(1),
              severe("(29): file not found, unit 5, file nodir/acc.txt"));
  writeFile("plain", "");
  EXPECT_EXIT(openForReading(FileName::from("plain/acc.txt")), testing::ExitedWithCode(1),
              severe("(29): file not found, unit 5, file plain/acc.txt"));
  EXPECT_EXIT(openForReading(FileName::from("")), testing::ExitedWithCode(1),
              severe("(43): file name specification error, unit 5, file "));
  EXPECT_EXIT(openForWriting(FileName::from("     ")), testing::ExitedWithCode(1),
              severe("(43): file name specification error, unit 6, file "));
  // Any other reason, here a link that points to itself.
  std::filesystem::create_symlink("loop", "loop");
  EXPECT_EXIT(openForWriting(FileName::from("loop")), testing::ExitedWithCode(1),
              severe("(30): open failure, unit 6, file loop"));
}

TEST_F(ChannelsDeathTest, PermissionDenied) {
  allowOthers(".");
  writeFile("secret.txt", "1\n");
  ::chmod("secret.txt", 0200);
  EXPECT_EXIT(
      {
        withoutPrivileges();
        openForReading(FileName::from("secret.txt"));
      },
      testing::ExitedWithCode(1),
      severe("(9): permission to access file denied, unit 5, file secret.txt"));
  ::chmod("secret.txt", 0000);
  EXPECT_EXIT(
      {
        withoutPrivileges();
        openForWriting(FileName::from("secret.txt"));
      },
      testing::ExitedWithCode(1),
      severe("(9): permission to access file denied, unit 6, file secret.txt"));
  // A new file in a folder that may not be written: it can be neither created nor read.
  std::filesystem::create_directory("locked");
  ::chmod("locked", 0555);
  EXPECT_EXIT(
      {
        withoutPrivileges();
        openForWriting(FileName::from("locked/new.txt"));
      },
      testing::ExitedWithCode(1),
      severe("(9): permission to access file denied, unit 6, file locked/new.txt"));
}

TEST_F(ChannelsDeathTest, ADirectoryCannotBeRead) {
  std::filesystem::create_directory("adir");
  openForReading(FileName::from("adir"));
  EXPECT_EXIT(readFreeForm(Channel::Reading, {}), testing::ExitedWithCode(1),
              severe("(39): error during read, unit 5, file adir"));
  std::array<float, 8> samples{};
  EXPECT_EXIT(readFixedFields(Channel::Reading, "8F9.6", samples), testing::ExitedWithCode(1),
              severe("(39): error during read, unit 5, file adir"));
}

TEST_F(ChannelsDeathTest, AFileThatMayOnlyBeReadFailsAtItsFirstRecord) {
  // A directory can be opened, for reading only, by root too.
  std::filesystem::create_directory("adir");
  openForWriting(FileName::from("adir"));
  EXPECT_EXIT(writeRecords(Channel::Writing, "'x'"), testing::ExitedWithCode(1),
              severe("(47): write to READONLY file, unit 6, file adir"));
}

TEST_F(ChannelsDeathTest, AReadOnlyFileFailsAtItsFirstRecordAndIsKept) {
  allowOthers(".");
  writeFile("old.txt", "kept\n");
  ::chmod("old.txt", 0444);
  EXPECT_EXIT(
      {
        withoutPrivileges();
        openForWriting(FileName::from("old.txt"));
        writeRecords(Channel::Writing, "'x'");
      },
      testing::ExitedWithCode(1), severe("(47): write to READONLY file, unit 6, file old.txt"));
  EXPECT_EQ(readFile("old.txt"), "kept\n");
}

TEST_F(ChannelsDeathTest, WriteErrors) {
  openForWriting(FileName::from("/dev/full"));
  EXPECT_EXIT(writeRecords(Channel::Writing, "'x'"), testing::ExitedWithCode(1),
              severe("(38): error during write, unit 6, file /dev/full"));
  showOn(::open("/dev/full", O_WRONLY));
  EXPECT_EXIT(writeRecords(Channel::ConsoleOutput, "' prompt -> ' $"), testing::ExitedWithCode(1),
              severe("(38): error during write, unit -1, file CONOUT$"));
}

TEST_F(ChannelsDeathTest, AConsoleWithNoReaderIsAWriteErrorNotABrokenPipe) {
  std::array<int, 2> pipeFds{};
  ASSERT_EQ(::pipe(pipeFds.data()), 0);
  ::close(pipeFds[0]);
  showOn(pipeFds[1]);
  EXPECT_EXIT(writeRecords(Channel::ConsoleOutput, "'x'"), testing::ExitedWithCode(1),
              severe("(38): error during write, unit -1, file CONOUT$"));
}

TEST_F(ChannelsDeathTest, RecordsWrittenBeforeAReportStayInTheFile) {
  openForWriting(FileName::from("results.txt"));
  EXPECT_EXIT(
      {
        writeRecords(Channel::Writing, "'first' / 'second'");
        fatalError(Report::EndOfFile, Channel::ConsoleInput);
      },
      testing::ExitedWithCode(1), severe("(24): end-of-file during read, unit -4, file CONIN$"));
  EXPECT_EQ(readFile("results.txt"), "first\r\nsecond\r\n");
}

TEST_F(ChannelsDeathTest, EveryReportText) {
  openForWriting(FileName::from("spectra.txt"));
  struct Case {
    Report report;
    const char* line;
  };
  const Case cases[] = {
      {Report::PermissionDenied, "(9): permission to access file denied, unit 6, file spectra.txt"},
      {Report::EndOfFile, "(24): end-of-file during read, unit 6, file spectra.txt"},
      {Report::FileNotFound, "(29): file not found, unit 6, file spectra.txt"},
      {Report::OpenFailure, "(30): open failure, unit 6, file spectra.txt"},
      {Report::WriteError, "(38): error during write, unit 6, file spectra.txt"},
      {Report::ReadError, "(39): error during read, unit 6, file spectra.txt"},
      {Report::NoSuchDevice, "(42): no such device, unit 6, file spectra.txt"},
      {Report::FileNameSpecification,
       "(43): file name specification error, unit 6, file spectra.txt"},
      {Report::WriteToReadOnly, "(47): write to READONLY file, unit 6, file spectra.txt"},
      {Report::ListDirectedSyntax,
       "(59): list-directed I/O syntax error, unit 6, file spectra.txt"},
      {Report::InputConversion, "(64): input conversion error, unit 6, file spectra.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(fatalError(c.report, Channel::Writing), testing::ExitedWithCode(1), severe(c.line));
  }
}

TEST_F(ChannelsDeathTest, Refusal) {
  EXPECT_EXIT(refuse("negative SPT blow count %d in row %d", -3, 2), testing::ExitedWithCode(1),
              wholeLine("terraquake: error: negative SPT blow count -3 in row 2"));
}

// Standard input and error closed: the next file opened must not take descriptor 0 or 2 (a
// report would then be written into it), and the console input reads as ended.
[[noreturn]] void openAFileWithInputAndErrorClosed() {
  ::close(0);
  ::close(2);
  reserveConsoleDescriptors();
  const int file = ::open("after.txt", O_WRONLY | O_CREAT, 0644);
  const bool reserved = file > 2 && ::fcntl(0, F_GETFD) != -1 && ::fcntl(2, F_GETFD) != -1;
  std::array<char, 1> byte{};
  const bool inputEnded = ::read(0, byte.data(), 1) == 0;
  std::exit(reserved && inputEnded ? 0 : 1);
}

TEST_F(ChannelsDeathTest, ClosedStandardDescriptorsAreNotTakenByFiles) {
  EXPECT_EXIT(openAFileWithInputAndErrorClosed(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace terraquake::textio
