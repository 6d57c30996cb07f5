#include "suite/child_process.h"

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace
}  // namespace terraquake::suite
