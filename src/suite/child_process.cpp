#include "suite/child_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace terraquake::suite {
namespace {

// ---- Signals -----------------------------------------------------------------------------------
//
// The signals the suite waits on (a child's end, and the stop signals once they are caught) are
// blocked except inside sigsuspend, so none can come between the check for it and the wait.

volatile std::sig_atomic_t gStopSignal = 0;
bool gChildrenWatched = false;
bool gStopSignalsCaught = false;
sigset_t gStartingMask;  // the mask this process started with, given back to every child

extern "C" void noteStopSignal(int signal) {
  if (gStopSignal == 0) gStopSignal = signal;
}

extern "C" void noteChildEnded(int) {}

void blockSignal(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, signal);
  ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
}

void rememberStartingMask() {
  if (gChildrenWatched || gStopSignalsCaught) return;
  ::sigprocmask(SIG_SETMASK, nullptr, &gStartingMask);
}

void watchChildren() {
  if (gChildrenWatched) return;
  rememberStartingMask();
  gChildrenWatched = true;
  blockSignal(SIGCHLD, noteChildEnded, SA_NOCLDSTOP);
}

// The mask inside the wait: the starting one, with every signal waited on let through.
sigset_t waitingMask() {
  sigset_t mask = gStartingMask;
  sigdelset(&mask, SIGCHLD);
  if (gStopSignalsCaught) {
    sigdelset(&mask, SIGINT);
    sigdelset(&mask, SIGTERM);
  }
  return mask;
}

// ---- Children ----------------------------------------------------------------------------------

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

// In the child, between fork and exec (async-signal-safe calls only): the signal actions and the
// mask this process started with.
void restoreStartingSignals() {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  if (gStopSignalsCaught) {
    ::sigaction(SIGINT, &standard, nullptr);
    ::sigaction(SIGTERM, &standard, nullptr);
  }
  if (gChildrenWatched) ::sigaction(SIGCHLD, &standard, nullptr);
  if (gChildrenWatched || gStopSignalsCaught) ::sigprocmask(SIG_SETMASK, &gStartingMask, nullptr);
}

// What a file is, when it is not a regular file.
const char* kindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "no ordinary file";
}

std::string sizeInWords(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

pid_t startProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& folder, const ConsoleFiles& console, std::string& error) {
  watchChildren();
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
    // Only async-signal-safe calls from here to exec. A process group of its own: ending the
    // program ends whatever it starts in turn (a wrapper script's programs).
    ::setpgid(0, 0);
    restoreStartingSignals();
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
  // Here as well, so that the group is there whichever of the two runs first.
  if (pid > 0) ::setpgid(pid, pid);
  ::close(input);
  ::close(output);
  ::close(errors);
  return pid;
}

pid_t waitForAnyProgram(int& waitStatus) {
  watchChildren();
  const sigset_t mask = waitingMask();
  while (true) {
    const pid_t pid = ::waitpid(-1, &waitStatus, WNOHANG);
    if (pid > 0) return pid;
    if (pid < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (stopSignal() != 0) return 0;
    // Returns once a handler has run: a child has ended, or a stop signal has come.
    ::sigsuspend(&mask);
  }
}

void endPrograms(const std::vector<pid_t>& pids) {
  std::vector<pid_t> running = pids;
  for (const pid_t pid : running) ::kill(-pid, SIGTERM);
  const auto killAt = std::chrono::steady_clock::now() + kGracePeriod;
  bool killed = false;
  while (!running.empty()) {
    std::erase_if(running, [](pid_t pid) {
      int status = 0;
      const pid_t ended = ::waitpid(pid, &status, WNOHANG);
      return ended == pid || (ended < 0 && errno != EINTR);
    });
    if (running.empty()) break;
    if (!killed && std::chrono::steady_clock::now() >= killAt) {
      for (const pid_t pid : running) ::kill(-pid, SIGKILL);
      killed = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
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

void catchStopSignals() {
  if (gStopSignalsCaught) return;
  rememberStartingMask();
  gStopSignalsCaught = true;
  blockSignal(SIGINT, noteStopSignal, 0);
  blockSignal(SIGTERM, noteStopSignal, 0);
}

int stopSignal() {
  if (gStopSignal != 0) return gStopSignal;
  if (!gStopSignalsCaught) return 0;
  // One that has come while blocked, its handler not yet run (a Ctrl-C that also ended a child).
  sigset_t pending;
  sigemptyset(&pending);
  ::sigpending(&pending);
  if (sigismember(&pending, SIGINT) == 1) return SIGINT;
  if (sigismember(&pending, SIGTERM) == 1) return SIGTERM;
  return 0;
}

std::string stopSignalName(int signal) {
  if (signal == SIGINT) return "SIGINT";
  if (signal == SIGTERM) return "SIGTERM";
  return "signal " + std::to_string(signal);
}

int stopExitStatus(int signal) {
  return 128 + signal;
}

bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string& text,
                     std::string& reason) {
  text.clear();
  // What the name denotes is looked at before anything is opened: opening a FIFO waits for a
  // writer, and opening a device may do something.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    reason =
        errno == ENOENT ? "is not there" : std::string("cannot be read: ") + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    reason = std::string("is ") + kindOfFile(status.st_mode) + ", not a regular file";
    return false;
  }
  const std::string tooLarge = "is larger than " + sizeInWords(maxBytes);
  if (static_cast<unsigned long long>(status.st_size) > maxBytes) {
    reason = tooLarge;
    return false;
  }
  // Without waiting, should the name have become a FIFO since.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = std::string("cannot be read: ") + std::strerror(errno);
    return false;
  }
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    reason = "is not a regular file";
    return false;
  }
  std::array<char, 65536> buffer{};
  bool read = true;
  while (true) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reason = std::string("cannot be read: ") + std::strerror(errno);
      read = false;
    }
    if (got <= 0) break;
    // A file that grows while it is read is held to the cap as well.
    if (text.size() + static_cast<std::size_t>(got) > maxBytes) {
      reason = tooLarge;
      read = false;
      break;
    }
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (!read) text.clear();
  return read;
}

bool writeTextFile(const std::string& path, std::string_view text, std::string& reason) {
  const platform::OpenResult opened = platform::openFile(path, platform::OpenMode::WriteOrCreate);
  if (opened.fd < 0) {
    reason = opened.reason.empty() ? "not a file name" : opened.reason;
    return false;
  }
  const bool written = platform::writeAll(opened.fd, text);
  if (!written) reason = std::strerror(errno);
  platform::closeFile(opened.fd);
  return written;
}

bool renameIntoPlace(const std::string& from, const std::string& to, std::string& reason) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  reason = std::strerror(errno);
  return false;
}

std::string ownExecutableFolder() {
  std::error_code status;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", status);
  return status ? std::string() : self.parent_path().string();
}

const char* const kExecutableSuffix = "";

bool isExecutableFile(const std::string& path) {
  std::error_code status;
  return ::access(path.c_str(), X_OK) == 0 && !std::filesystem::is_directory(path, status);
}

}  // namespace terraquake::suite
