#include "suite/child_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace terraquake::suite {
namespace {

namespace fs = std::filesystem;

using test_support::readFile;

class ChildProcess : public test_support::ScratchFolderTest {
 protected:
  ChildProcess()
      : ScratchFolderTest((fs::temp_directory_path() / "terraquake-suite-child-").string()) {}

  // Starts the shell on `script` in the folder and waits for it.
  int runShell(const std::string& script, const ConsoleFiles& console) {
    std::string error;
    const pid_t pid = startProgram("/bin/sh", {"-c", script}, dir_.string(), console, error);
    EXPECT_GT(pid, 0) << error;
    int status = 0;
    EXPECT_EQ(waitForAnyProgram(status), pid);
    return status;
  }
};

TEST_F(ChildProcess, ConsoleOnFilesInItsFolder) {
  std::ofstream(dir_ / "in.txt") << "typed\n";
  const int status = runShell("read answer; echo \"$answer at $(pwd)\"; echo report >&2; exit 3",
                              {"in.txt", "out.txt", "err.txt"});
  EXPECT_FALSE(exitedCleanly(status));
  EXPECT_EQ(describeExit(status), "exit status 3");
  EXPECT_EQ(readFile(dir_ / "out.txt"), "typed at " + fs::canonical(dir_).string() + "\n");
  EXPECT_EQ(readFile(dir_ / "err.txt"), "report\n");
}

TEST_F(ChildProcess, HowItEnded) {
  EXPECT_TRUE(exitedCleanly(runShell("exit 0", {"", "out.txt", "err.txt"})));
  EXPECT_EQ(describeExit(runShell("kill -9 $$", {"", "out.txt", "err.txt"})), "killed by signal 9");
  int status = 0;
  EXPECT_EQ(waitForAnyProgram(status), -1) << "none left";
}

TEST_F(ChildProcess, ProgramsThatCannotRun) {
  std::string error;
  const pid_t pid =
      startProgram((dir_ / "no-such-program").string(), {}, dir_.string(), {"", "o", "e"}, error);
  ASSERT_GT(pid, 0);
  int status = 0;
  waitForAnyProgram(status);
  EXPECT_EQ(describeExit(status), "exit status 127");
  EXPECT_EQ(readFile(dir_ / "e"),
            "terraquake-suite: cannot run the program: No such file or directory\n");

  EXPECT_EQ(startProgram("/bin/sh", {}, (dir_ / "no-folder").string(), {"", "o", "e"}, error), -1);
  EXPECT_EQ(error,
            "cannot open " + (dir_ / "no-folder").string() + "/o: No such file or directory");
}

// Runs `scenario` in a process of its own, so that the signals it catches and the children it
// starts touch no other test; returns the process's exit status (the scenario's result).
template <typename Scenario>
int inOwnProcess(Scenario scenario) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) _exit(scenario());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST_F(ChildProcess, AStopSignalEndsTheWaitAndThenTheChildren) {
  // Exit statuses name the step that went wrong; 0: all went as it should.
  const int result = inOwnProcess([this] {
    catchStopSignals();
    if (stopSignal() != 0) return 1;
    std::string error;
    const pid_t sleeper =
        startProgram("/bin/sh", {"-c", "exec sleep 30"}, dir_.string(), {"", "o", "e"}, error);
    // Ignores the termination request: ended by the kill after the grace period.
    const pid_t stubborn = startProgram("/bin/sh", {"-c", "trap '' TERM; : > ready; exec sleep 30"},
                                        dir_.string(), {"", "o2", "e2"}, error);
    if (sleeper <= 0 || stubborn <= 0) return 2;
    while (!fs::exists(dir_ / "ready")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::raise(SIGTERM);
    if (stopSignal() != SIGTERM) return 3;
    int status = 0;
    if (waitForAnyProgram(status) != 0) return 4;  // a stop signal, and nothing has ended
    const auto asked = std::chrono::steady_clock::now();
    endPrograms({sleeper, stubborn});
    if (waitForAnyProgram(status) != -1) return 5;  // both ended and waited for
    // The stubborn one was killed only once its grace period had passed.
    if (std::chrono::steady_clock::now() - asked < kGracePeriod) return 7;
    return stopExitStatus(stopSignal()) == 143 && stopSignalName(SIGINT) == "SIGINT" ? 0 : 6;
  });
  EXPECT_EQ(result, 0);
}

TEST_F(ChildProcess, ChildrenStartWithTheSignalsOfTheSuitesStart) {
  const int result = inOwnProcess([this] {
    catchStopSignals();
    std::string error;
    // The child blocks nothing and takes the default action: SIGINT ends it.
    const pid_t pid = startProgram("/bin/sh", {"-c", "grep SigBlk /proc/self/status; kill -INT $$"},
                                   dir_.string(), {"", "out", "err"}, error);
    int status = 0;
    if (pid <= 0 || waitForAnyProgram(status) != pid) return 1;
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGINT) return 2;
    return readFile(dir_ / "out") == "SigBlk:\t0000000000000000\n" ? 0 : 3;
  });
  EXPECT_EQ(result, 0);
}

TEST_F(ChildProcess, RegularFilesReadWholeUpToTheCap) {
  std::ofstream(dir_ / "ten.txt") << "0123456789";
  fs::create_directories(dir_ / "folder");
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0644), 0);
  struct Case {
    std::string path;
    std::size_t cap;
    bool read;
    std::string text;
    std::string reason;
  };
  const Case cases[] = {
      {(dir_ / "ten.txt").string(), 10, true, "0123456789", ""},  // exactly the cap
      {(dir_ / "ten.txt").string(), 9, false, "", "is larger than 9 bytes"},
      {(dir_ / "ten.txt").string(), 1, false, "", "is larger than 1 bytes"},
      {(dir_ / "ten.txt").string(), std::size_t{4} << 20, true, "0123456789", ""},
      {(dir_ / "missing.txt").string(), 10, false, "", "is not there"},
      {(dir_ / "folder").string(), 10, false, "", "is a folder, not a regular file"},
      // Neither blocks nor is read: no writer ever comes, and /dev/zero never ends.
      {(dir_ / "fifo").string(), 10, false, "", "is a FIFO, not a regular file"},
      {"/dev/zero", 10, false, "", "is a character device, not a regular file"},
  };
  for (const Case& c : cases) {
    std::string text = "left over";
    std::string reason;
    EXPECT_EQ(readRegularFile(c.path, c.cap, text, reason), c.read) << c.path;
    EXPECT_EQ(text, c.text) << c.path;
    EXPECT_EQ(reason, c.reason) << c.path;
  }
  std::string reason;
  std::string text;
  EXPECT_FALSE(readRegularFile((dir_ / "big").string(), std::size_t{3} << 20, text, reason));
  std::ofstream(dir_ / "big") << std::string((std::size_t{3} << 20) + 1, 'x');
  EXPECT_FALSE(readRegularFile((dir_ / "big").string(), std::size_t{3} << 20, text, reason));
  EXPECT_EQ(reason, "is larger than 3 MiB");
}

TEST_F(ChildProcess, RenamedIntoPlace) {
  std::ofstream(dir_ / "new") << "new";
  std::ofstream(dir_ / "old") << "old";
  std::string reason;
  ASSERT_TRUE(renameIntoPlace((dir_ / "new").string(), (dir_ / "old").string(), reason));
  EXPECT_EQ(readFile(dir_ / "old"), "new");
  EXPECT_FALSE(fs::exists(dir_ / "new"));
  EXPECT_FALSE(renameIntoPlace((dir_ / "new").string(), (dir_ / "old").string(), reason));
  EXPECT_EQ(reason, "No such file or directory");
}

TEST_F(ChildProcess, ExecutablesAndTheSuitesOwnFolder) {
  EXPECT_TRUE(isExecutableFile("/bin/sh"));
  EXPECT_FALSE(isExecutableFile("/bin"));
  EXPECT_FALSE(isExecutableFile((dir_ / "none").string()));
  std::ofstream(dir_ / "data") << "x";
  EXPECT_FALSE(isExecutableFile((dir_ / "data").string()));
  EXPECT_EQ(ownExecutableFolder(), fs::canonical("/proc/self/exe").parent_path().string());
}

}  // namespace
}  // namespace terraquake::suite
