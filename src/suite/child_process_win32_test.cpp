// The Windows side of the suite's system functions, on real child processes (the platform's test
// child) and files in a fresh scratch folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "suite/child_process.h"
#include "support/test_support.h"

namespace terraquake::suite {
namespace {

namespace fs = std::filesystem;

using test_support::readFile;
using test_support::utf8Name;
using test_support::writeFile;

class ChildProcessWin32 : public test_support::ScratchFolderTest {
 protected:
  ChildProcessWin32()
      : ScratchFolderTest(utf8Name(fs::temp_directory_path() / "terraquake-suite-child-")) {}

  std::string folder() const { return utf8Name(dir_); }
};

TEST_F(ChildProcessWin32, ConsoleOnFilesInItsFolder) {
  writeFile(dir_ / "in.txt", "typed\r\n");
  std::string error;
  const pid_t pid = startProgram(TERRAQUAKE_TEST_CHILD, {"shown"}, folder(),
                                 {"in.txt", "out.txt", "err.txt"}, error);
  ASSERT_GT(pid, 0) << error;
  int status = 0;
  EXPECT_EQ(waitForAnyProgram(status), pid);
  EXPECT_FALSE(exitedCleanly(status));
  EXPECT_EQ(describeExit(status), "exit status 3");
  EXPECT_EQ(readFile(dir_ / "out.txt"), "[shown]\ntyped\r\n");
  EXPECT_EQ(readFile(dir_ / "err.txt"), "in " + utf8Name(dir_.filename()) + "\n");
  EXPECT_EQ(waitForAnyProgram(status), -1) << "none left";
}

TEST_F(ChildProcessWin32, ManyAtOnceEachWaitedForOnce) {
  // More than one wait can watch (64 handles), so that they are watched in turns.
  constexpr int kPrograms = 70;
  std::vector<pid_t> started;
  for (int i = 0; i < kPrograms; ++i) {
    std::string error;
    const std::string out = "out" + std::to_string(i);
    started.push_back(startProgram(TERRAQUAKE_TEST_CHILD, {std::to_string(i)}, folder(),
                                   {"", out, "err" + std::to_string(i)}, error));
    ASSERT_GT(started.back(), 0) << error;
  }
  std::vector<pid_t> ended;
  int status = 0;
  for (pid_t pid = waitForAnyProgram(status); pid > 0; pid = waitForAnyProgram(status)) {
    EXPECT_EQ(describeExit(status), "exit status 3");
    ended.push_back(pid);
  }
  std::sort(started.begin(), started.end());
  std::sort(ended.begin(), ended.end());
  EXPECT_EQ(ended, started);
  EXPECT_EQ(readFile(dir_ / "out69"), "[69]\n");
}

TEST_F(ChildProcessWin32, HowItEnded) {
  EXPECT_TRUE(exitedCleanly(0));
  EXPECT_EQ(describeExit(1), "exit status 1");
  // An access violation ends a process with its exception code.
  EXPECT_EQ(describeExit(static_cast<int>(0xC0000005u)), "ended by exception 0xC0000005");
  EXPECT_FALSE(exitedCleanly(static_cast<int>(0xC0000005u)));
}

TEST_F(ChildProcessWin32, ProgramsThatCannotRun) {
  std::string error;
  const pid_t pid =
      startProgram(utf8Name(dir_ / "no-such-program.exe"), {}, folder(), {"", "o", "e"}, error);
  ASSERT_GT(pid, 0);
  int status = 0;
  EXPECT_EQ(waitForAnyProgram(status), pid);
  EXPECT_EQ(describeExit(status), "exit status 127");
  EXPECT_EQ(readFile(dir_ / "e"),
            "terraquake-suite: cannot run the program: No such file or directory\n");

  const std::string missing = utf8Name(dir_ / "no-folder");
  EXPECT_EQ(startProgram(TERRAQUAKE_TEST_CHILD, {}, missing, {"", "o", "e"}, error), -1);
  EXPECT_EQ(error, "cannot open " + missing + "/o: No such file or directory");
}

TEST_F(ChildProcessWin32, AStopSignalEndsTheWaitAndThenTheChildren) {
  catchStopSignals();
  EXPECT_EQ(stopSignal(), 0);
  std::string error;
  const pid_t sleeper =
      startProgram(TERRAQUAKE_TEST_CHILD, {"--sleep"}, folder(), {"", "o", "e"}, error);
  ASSERT_GT(sleeper, 0) << error;
  std::raise(SIGTERM);
  EXPECT_EQ(stopSignal(), SIGTERM);
  int status = 0;
  EXPECT_EQ(waitForAnyProgram(status), 0) << "a stop signal, and nothing has ended";
  const auto asked = std::chrono::steady_clock::now();
  endPrograms({sleeper});
  EXPECT_EQ(waitForAnyProgram(status), -1) << "ended and waited for";
  // With no console to send it Ctrl+Break through (ctest's files), the sleeper is killed once the
  // grace period has passed; in a console window, Ctrl+Break ends it at once.
  DWORD processes[1];
  if (GetConsoleProcessList(processes, 1) == 0) {
    EXPECT_GE(std::chrono::steady_clock::now() - asked, kGracePeriod);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(20));
  EXPECT_EQ(stopExitStatus(SIGTERM), 143);
  EXPECT_EQ(stopSignalName(SIGINT), "SIGINT");
}

TEST_F(ChildProcessWin32, AnInterruptIsSigint) {
  catchStopSignals();
  std::raise(SIGINT);
  EXPECT_EQ(stopSignal(), SIGINT);
  EXPECT_EQ(stopExitStatus(stopSignal()), 130);
}

TEST_F(ChildProcessWin32, RegularFilesReadWholeUpToTheCap) {
  writeFile(dir_ / "ten.txt", "0123456789");
  fs::create_directories(dir_ / "folder");
  struct Case {
    std::string path;
    std::size_t cap;
    bool read;
    std::string text;
    std::string reason;
  };
  const std::string ten = utf8Name(dir_ / "ten.txt");
  const Case cases[] = {
      {ten, 10, true, "0123456789", ""},  // exactly the cap
      {ten, 9, false, "", "is larger than 9 bytes"},
      {ten, std::size_t{4} << 20, true, "0123456789", ""},
      {utf8Name(dir_ / "missing.txt"), 10, false, "", "is not there"},
      {utf8Name(dir_ / "folder"), 10, false, "", "is a folder, not a regular file"},
      // Never read: a device may never end.
      {platform::kNullDevice, 10, false, "", "is a character device, not a regular file"},
  };
  for (const Case& c : cases) {
    std::string text = "left over";
    std::string reason;
    EXPECT_EQ(readRegularFile(c.path, c.cap, text, reason), c.read) << c.path;
    EXPECT_EQ(text, c.text) << c.path;
    EXPECT_EQ(reason, c.reason) << c.path;
  }
  writeFile(dir_ / "big", std::string((std::size_t{3} << 20) + 1, 'x'));
  std::string text;
  std::string reason;
  EXPECT_FALSE(readRegularFile(utf8Name(dir_ / "big"), std::size_t{3} << 20, text, reason));
  EXPECT_EQ(reason, "is larger than 3 MiB");
}

TEST_F(ChildProcessWin32, WrittenAndRenamedIntoPlace) {
  std::string reason;
  ASSERT_TRUE(writeTextFile(utf8Name(dir_ / "new"), "new\r\n", reason)) << reason;
  writeFile(dir_ / "old", "old");
  ASSERT_TRUE(renameIntoPlace(utf8Name(dir_ / "new"), utf8Name(dir_ / "old"), reason));
  EXPECT_EQ(readFile(dir_ / "old"), "new\r\n");
  EXPECT_FALSE(fs::exists(dir_ / "new"));
  EXPECT_FALSE(renameIntoPlace(utf8Name(dir_ / "new"), utf8Name(dir_ / "old"), reason));
  EXPECT_EQ(reason, "No such file or directory");
  EXPECT_FALSE(writeTextFile(utf8Name(dir_ / "no-folder" / "x"), "x", reason));
  EXPECT_EQ(reason, "No such file or directory");
}

TEST_F(ChildProcessWin32, ExecutablesAndTheSuitesOwnFolder) {
  EXPECT_TRUE(isExecutableFile(TERRAQUAKE_TEST_CHILD));
  EXPECT_FALSE(isExecutableFile(utf8Name(dir_)));
  EXPECT_FALSE(isExecutableFile(utf8Name(dir_ / "none.exe")));
  writeFile(dir_ / "data.exe", "not a program");
  EXPECT_FALSE(isExecutableFile(utf8Name(dir_ / "data.exe")));
  EXPECT_STREQ(kExecutableSuffix, ".exe");
  const std::string own = ownExecutableFolder();
  EXPECT_TRUE(fs::equivalent(fs::u8path(own), fs::path(TERRAQUAKE_SUITE_TEST_FOLDER))) << own;
}

}  // namespace
}  // namespace terraquake::suite
