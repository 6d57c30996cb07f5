// The POSIX side of the platform interface.
#if defined(__linux__)
#include <sched.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/platform.h"

namespace terraquake::platform {
namespace {

OpenFailure failureOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return OpenFailure::NotFound;
    case EACCES:
      return OpenFailure::PermissionDenied;
    default:
      return OpenFailure::Other;
  }
}

FileIdentity identityOf(const struct stat& status) {
  return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

// Opens a console file of a child, close-on-exec so that no other child keeps it.
int openConsoleFile(const std::string& name, int flags, StartResult& result) {
  const int fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) {
    result.failure = StartFailure::ConsoleFile;
    result.error = "cannot open " + name + ": " + std::strerror(errno);
  }
  return fd;
}

// Only async-signal-safe calls: this runs in the child between fork and exec.
void reportAndExit(int channel, int error) {
  while (::write(channel, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

}  // namespace

OpenResult openFile(const std::string& path, OpenMode mode) {
  OpenResult result;
  if (path.find('\0') != std::string::npos) {
    result.failure = OpenFailure::InvalidName;
    return result;
  }
  int flags = O_RDONLY | O_CLOEXEC;
  if (mode == OpenMode::ReadOrCreate) flags |= O_CREAT;
  if (mode == OpenMode::WriteOrCreate) flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
  result.fd = ::open(path.c_str(), flags, 0666);
  if (result.fd >= 0) return result;
  const int error = errno;
  result.reason = std::strerror(error);
  result.failure = failureOf(error);
  result.mayOpenForReading = error == EACCES || error == EISDIR || error == EROFS;
  return result;
}

bool identityOfPath(const std::string& path, FileIdentity& identity) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  identity = identityOf(status);
  return true;
}

bool identityOfFile(int fd, FileIdentity& identity) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return false;
  identity = identityOf(status);
  return true;
}

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

long readSome(int fd, char* buffer, std::size_t size) {
  while (true) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

void closeFile(int fd) {
  if (fd >= 0) ::close(fd);
}

bool isTerminal(int fd) {
  return ::isatty(fd) == 1;
}

void prepareConsole() {
  for (int fd = kStandardInput; fd <= kStandardError; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() returns the lowest free descriptor: this one.
    const int reserved = ::open("/dev/null", O_RDONLY);
    if (reserved >= 0 && reserved != fd) ::close(reserved);
  }
  std::signal(SIGPIPE, SIG_IGN);
}

bool ownsConsoleAlone() {
  return false;
}

void waitForEnter() {
  if (isTerminal(kStandardInput)) ::tcflush(kStandardInput, TCIFLUSH);
  char c = 0;
  while (readSome(kStandardInput, &c, 1) == 1 && c != '\n') {
  }
}

const char* const kNullDevice = "/dev/null";

// The child tells a failed exec through a close-on-exec pipe: the parent reads the error number,
// or nothing once the program runs.
StartResult startProcess(const std::vector<std::string>& argv, const std::string& folder,
                         const ChildConsole& console) {
  StartResult result;
  constexpr int kWrite = O_WRONLY | O_CREAT | O_TRUNC;
  const int input = console.input.empty() ? -1 : openConsoleFile(console.input, O_RDONLY, result);
  const int output =
      result.failure != StartFailure::None ? -1 : openConsoleFile(console.output, kWrite, result);
  const int errors =
      result.failure != StartFailure::None ? -1 : openConsoleFile(console.errors, kWrite, result);
  int execStatus[2] = {-1, -1};
  if (result.failure == StartFailure::None && ::pipe2(execStatus, O_CLOEXEC) != 0) {
    result.failure = StartFailure::Program;
    result.error = std::string("cannot start a process: ") + std::strerror(errno);
  }

  pid_t pid = -1;
  if (result.failure == StartFailure::None) {
    std::vector<char*> args;
    for (const std::string& argument : argv) args.push_back(const_cast<char*>(argument.c_str()));
    args.push_back(nullptr);
    std::fflush(nullptr);
    pid = ::fork();
    if (pid == 0) {
      ::setpgid(0, 0);
      if ((input >= 0 && ::dup2(input, kStandardInput) < 0) ||
          ::dup2(output, kStandardOutput) < 0 || ::dup2(errors, kStandardError) < 0 ||
          (!folder.empty() && ::chdir(folder.c_str()) != 0)) {
        reportAndExit(execStatus[1], errno);
      }
      ::execv(args[0], args.data());
      reportAndExit(execStatus[1], errno);
    }
    if (pid < 0) {
      result.failure = StartFailure::Program;
      result.error = std::string("cannot start a process: ") + std::strerror(errno);
    }
  }
  for (const int fd : {input, output, errors, execStatus[1]}) closeFile(fd);
  if (pid > 0) {
    int error = 0;
    ssize_t got = 0;
    do {
      got = ::read(execStatus[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof error)) {
      int ignored = 0;
      ::waitpid(pid, &ignored, 0);
      result.failure = StartFailure::Program;
      result.error = "cannot run " + argv[0] + ": " + std::strerror(error);
    } else {
      result.child.id = pid;
    }
  }
  closeFile(execStatus[0]);
  return result;
}

ProcessEnd waitForProcess(ChildProcess& child) {
  ProcessEnd end;
  int status = 0;
  pid_t waited = -1;
  do {
    waited = ::waitpid(static_cast<pid_t>(child.id), &status, 0);
  } while (waited < 0 && errno == EINTR);
  child.id = -1;
  if (waited < 0) return end;
  if (WIFSIGNALED(status)) {
    end.signalled = true;
    end.status = WTERMSIG(status);
  } else {
    end.status = WEXITSTATUS(status);
  }
  return end;
}

FileKind kindOfPath(const std::string& path) {
  struct stat status {};
  if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &status) != 0) {
    return FileKind::None;
  }
  if (S_ISREG(status.st_mode)) return FileKind::Regular;
  if (S_ISDIR(status.st_mode)) return FileKind::Folder;
  return FileKind::Other;
}

OpenResult createNewFile(const std::string& path) {
  OpenResult result;
  if (path.find('\0') != std::string::npos) {
    result.failure = OpenFailure::InvalidName;
    return result;
  }
  result.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (result.fd >= 0) return result;
  const int error = errno;
  result.reason = std::strerror(error);
  result.failure = failureOf(error);
  return result;
}

bool syncFile(int fd) {
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    // A file that cannot be synchronised (a pipe, a device) holds nothing to write out.
    return errno == EINVAL || errno == EROFS;
  }
  return true;
}

bool replaceFile(const std::string& from, const std::string& to, std::string& reason) {
  // rename() asks only the folder; the file itself is asked as opening it for writing would.
  struct stat status {};
  if (::stat(to.c_str(), &status) == 0) {
    int refusal = 0;
    if (S_ISDIR(status.st_mode)) {
      refusal = EISDIR;
    } else if (::access(to.c_str(), W_OK) != 0) {
      refusal = errno;
    }
    if (refusal != 0) {
      reason = std::strerror(refusal);
      return false;
    }
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  reason = std::strerror(errno);
  return false;
}

bool removeFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

int32_t availableProcessors() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
#endif
  return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

int currentProcessor() {
#if defined(__linux__)
  return sched_getcpu();
#else
  return -1;
#endif
}

void moveToAProcessorOfItsOwn(int32_t number, int callerProcessor) {
#if defined(__linux__)
  cpu_set_t all;
  CPU_ZERO(&all);
  if (sched_getaffinity(0, sizeof(all), &all) != 0) return;
  const bool callerInSet =
      callerProcessor >= 0 && callerProcessor < CPU_SETSIZE && CPU_ISSET(callerProcessor, &all);
  const int others = CPU_COUNT(&all) - (callerInSet ? 1 : 0);
  if (others < 1) return;
  int remaining = number % others;
  for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
    if (!CPU_ISSET(processor, &all) || processor == callerProcessor) continue;
    if (remaining-- > 0) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    if (sched_setaffinity(0, sizeof(one), &one) == 0) sched_setaffinity(0, sizeof(all), &all);
    return;
  }
#else
  static_cast<void>(number);
  static_cast<void>(callerProcessor);
#endif
}

}  // namespace terraquake::platform
