#include "support/test_support.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace terraquake::test_support {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

void writeFileMakingFolders(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  writeFile(path, content);
}

fs::path makeScratchFolder(const std::string& prefix) {
  std::string pattern = prefix + "XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

void ScratchFolderTest::SetUp() {
  if (workIn_ == WorkIn::ScratchFolder) previousDir_ = fs::current_path();
  dir_ = makeScratchFolder(prefix_);
  ASSERT_FALSE(dir_.empty()) << "no scratch folder " << prefix_ << "XXXXXX";
  if (workIn_ == WorkIn::ScratchFolder) fs::current_path(dir_);
}

void ScratchFolderTest::TearDown() {
  if (workIn_ == WorkIn::ScratchFolder) fs::current_path(previousDir_);
  if (!dir_.empty()) fs::remove_all(dir_);
}

namespace {

// Opens `path` onto descriptor `fd`; false when it cannot.
bool redirect(const fs::path& path, int flags, int fd) {
  const int opened = open(path.c_str(), flags, 0644);
  if (opened < 0) return false;
  if (opened == fd) return true;
  const bool moved = dup2(opened, fd) >= 0;
  close(opened);
  return moved;
}

}  // namespace

ProgramResult runProgram(const ProgramRun& run) {
  const fs::path& outPath = run.outTarget.empty() ? run.outFile : run.outTarget;
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const std::string& a : run.argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    constexpr int kWrite = O_WRONLY | O_CREAT | O_TRUNC;
    if (chdir(run.folder.c_str()) != 0 ||
        (!run.input.empty() && !redirect(run.input, O_RDONLY, 0)) ||
        !redirect(outPath, kWrite, 1) || !redirect(run.errFile, kWrite, 2)) {
      _exit(126);
    }
    if (run.inChild != nullptr) run.inChild();
    execv(args[0], args.data());
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  ProgramResult result;
  if (WIFEXITED(wstatus)) {
    result.status = WEXITSTATUS(wstatus);
  } else {
    result.status = run.signalStatus == SignalStatus::Plus128 ? 128 + WTERMSIG(wstatus) : -1;
  }
  result.out = readFile(run.outFile);
  result.err = readFile(run.errFile);
  return result;
}

ProgramResult ToolTest::run(const std::vector<std::string>& arguments) const {
  ProgramRun tool;
  tool.argv = {binary_};
  tool.argv.insert(tool.argv.end(), arguments.begin(), arguments.end());
  tool.folder = dir_;
  tool.outFile = dir_ / ".stdout";
  tool.errFile = dir_ / ".stderr";
  return runProgram(tool);
}

void openConsoleFiles(const fs::path& inputFile, const std::string& answers,
                      const fs::path& outputFile, ConsoleFiles& console) {
  closeConsoleFiles(console);
  writeFile(inputFile, answers);
  console.inputFd = open(inputFile.c_str(), O_RDONLY);
  console.outputFd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

void closeConsoleFiles(ConsoleFiles& console) {
  if (console.inputFd >= 0) close(console.inputFd);
  if (console.outputFd >= 0) close(console.outputFd);
  console.inputFd = -1;
  console.outputFd = -1;
}

void dropFileModeCapabilities() {
  prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
  prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
}

}  // namespace terraquake::test_support
