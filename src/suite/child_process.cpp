#include "suite/child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace terraquake::suite {
namespace {

// Opens a console file in `folder` for the child, close-on-exec so that no other child keeps it.
int openConsoleFile(const std::string& folder, const std::string& name, int flags,
                    std::string& error) {
  const std::string path = name.empty()          ? "/dev/null"
                           : name.front() == '/' ? name
                                                 : folder + "/" + name;
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) error = "cannot open " + path + ": " + std::strerror(errno);
  return fd;
}

void writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace

pid_t startProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& folder, const ConsoleFiles& console, std::string& error) {
  const int input = openConsoleFile(folder, console.input, O_RDONLY, error);
  if (input < 0) return -1;
  const int output = openConsoleFile(folder, console.output, O_WRONLY | O_CREAT | O_TRUNC, error);
  const int errors =
      output < 0 ? -1
                 : openConsoleFile(folder, console.errors, O_WRONLY | O_CREAT | O_TRUNC, error);
  if (output < 0 || errors < 0) {
    ::close(input);
    if (output >= 0) ::close(output);
    return -1;
  }

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 ||
        ::dup2(errors, STDERR_FILENO) < 0 || ::chdir(folder.c_str()) != 0) {
      ::_exit(126);
    }
    ::execv(program.c_str(), argv.data());
    constexpr char kCannotRun[] = "terraquake-suite: cannot run the program: ";
    writeAll(STDERR_FILENO, kCannotRun, sizeof kCannotRun - 1);
    const char* reason = std::strerror(errno);
    writeAll(STDERR_FILENO, reason, std::strlen(reason));
    writeAll(STDERR_FILENO, "\n", 1);
    ::_exit(127);
  }
  if (pid < 0) error = std::string("cannot start a process: ") + std::strerror(errno);
  ::close(input);
  ::close(output);
  ::close(errors);
  return pid;
}

pid_t waitForAnyProgram(int& waitStatus) {
  while (true) {
    const pid_t pid = ::waitpid(-1, &waitStatus, 0);
    if (pid >= 0 || errno != EINTR) return pid;
  }
}

std::string describeExit(int waitStatus) {
  if (WIFEXITED(waitStatus)) return "exit status " + std::to_string(WEXITSTATUS(waitStatus));
  if (WIFSIGNALED(waitStatus)) return "killed by signal " + std::to_string(WTERMSIG(waitStatus));
  return "ended with wait status " + std::to_string(waitStatus);
}

bool exitedCleanly(int waitStatus) {
  return WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0;
}

}  // namespace terraquake::suite
