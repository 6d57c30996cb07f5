// The Windows side of what the suite does that differs between systems. A process id is the
// child's Windows process id; a wait status is its exit code. A stop signal is an interrupt
// (Ctrl+C, SIGINT) or a Ctrl+Break or termination request (SIGTERM) that reaches the suite; the
// children run in process groups of their own, so the console's Ctrl+C reaches only the suite,
// which ends them.
#include <windows.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "suite/child_process.h"

namespace terraquake::suite {
namespace {

namespace fs = std::filesystem;

// ---- Children ----------------------------------------------------------------------------------

struct Running {
  pid_t pid;
  HANDLE process;
};

// The started processes not yet waited for.
std::vector<Running> gRunning;

// Programs that could not be run: they count as ended at once, with status 127.
std::vector<pid_t> gEndedAtStart;
pid_t gNextUnstarted = 1;  // odd: never a Windows process id, which is a multiple of 4

constexpr int kCannotRun = 127;

// A name in `folder`, unless it is absolute already (or names the null device).
std::string inFolder(const std::string& folder, const std::string& name) {
  if (name.empty()) return platform::kNullDevice;
  const fs::path path(std::u8string(name.begin(), name.end()));
  if (path.is_absolute() || path.has_root_directory()) return name;
  return folder + "/" + name;
}

// Any process of `running` that has ended, or none; waits up to `milliseconds` for one (and for
// the stop event when there is one).
enum class Waited { Ended, Stopped, Nothing };

HANDLE gStopEvent = nullptr;  // set when a stop signal comes

Waited waitAmong(std::size_t first, std::size_t count, DWORD milliseconds, std::size_t& ended) {
  std::vector<HANDLE> handles;
  for (std::size_t i = first; i < first + count; ++i) handles.push_back(gRunning[i].process);
  if (gStopEvent != nullptr) handles.push_back(gStopEvent);
  const DWORD result = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(),
                                              FALSE, milliseconds);
  if (result >= WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + count) {
    ended = first + (result - WAIT_OBJECT_0);
    return Waited::Ended;
  }
  if (result == WAIT_OBJECT_0 + count) return Waited::Stopped;
  return Waited::Nothing;
}

// ---- Stop signals ------------------------------------------------------------------------------

volatile std::sig_atomic_t gStopSignal = 0;
bool gStopSignalsCaught = false;

void noteStopSignal(int signal);

void catchSignal(int signal) {
  std::signal(signal, noteStopSignal);
}

// The C runtime calls this for a raised signal and, on a thread of its own, for Ctrl+C and
// Ctrl+Break; it takes the handler back first, so it is put in place again.
void noteStopSignal(int signal) {
  const int stop = signal == SIGINT ? SIGINT : SIGTERM;
  if (gStopSignal == 0) gStopSignal = stop;
  if (gStopEvent != nullptr) SetEvent(gStopEvent);
  catchSignal(signal);
}

// ---- Files -------------------------------------------------------------------------------------

std::wstring wide(const std::string& name) {
  return fs::path(std::u8string(name.begin(), name.end())).wstring();
}

// The words for a failure of the file functions below, as Linux's C library has them.
std::string reasonOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return "Permission denied";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "No space left on device";
    default:
      return "Input/output error";
  }
}

constexpr const char* kNotThere = "not there";
constexpr const char* kRegular = "a regular file";

// What `path` denotes, in the words of the POSIX side ("a folder", "a character device"), looked
// at through its attributes only.
const char* kindOfFile(const std::string& path) {
  const HANDLE handle = CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return kNotThere;
  const char* kind = "no ordinary file";
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION information{};
      if (GetFileInformationByHandle(handle, &information)) {
        kind =
            (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? "a folder" : kRegular;
      }
      break;
    }
    case FILE_TYPE_CHAR:
      kind = "a character device";
      break;
    case FILE_TYPE_PIPE:
      kind = "a FIFO";
      break;
    default:
      break;
  }
  CloseHandle(handle);
  return kind;
}

std::string sizeInWords(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

const char* const kExecutableSuffix = ".exe";

pid_t startProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& folder, const ConsoleFiles& console, std::string& error) {
  const platform::ChildConsole files{inFolder(folder, console.input),
                                     inFolder(folder, console.output),
                                     inFolder(folder, console.errors)};
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const platform::StartResult started = platform::startProcess(argv, folder, files);
  if (started.failure == platform::StartFailure::ConsoleFile) {
    error = started.error;
    return -1;
  }
  if (started.failure == platform::StartFailure::Program) {
    // As on POSIX, where the child that cannot run the program says so and ends: the line in the
    // program's standard error, and status 127.
    const std::size_t reason = started.error.rfind(": ");
    const std::string line = "terraquake-suite: cannot run the program: " +
                             started.error.substr(reason == std::string::npos ? 0 : reason + 2) +
                             "\n";
    const platform::OpenResult opened =
        platform::openFile(files.errors, platform::OpenMode::WriteOrCreate);
    if (opened.fd >= 0) {
      platform::writeAll(opened.fd, line);
      platform::closeFile(opened.fd);
    }
    const pid_t pid = gNextUnstarted;
    gNextUnstarted += 2;
    gEndedAtStart.push_back(pid);
    return pid;
  }
  const HANDLE process = reinterpret_cast<HANDLE>(started.child.id);
  const pid_t pid = static_cast<pid_t>(GetProcessId(process));
  gRunning.push_back({pid, process});
  return pid;
}

pid_t waitForAnyProgram(int& waitStatus) {
  if (!gEndedAtStart.empty()) {
    const pid_t pid = gEndedAtStart.front();
    gEndedAtStart.erase(gEndedAtStart.begin());
    waitStatus = kCannotRun;
    return pid;
  }
  if (gRunning.empty()) return -1;
  // At most MAXIMUM_WAIT_OBJECTS handles in one wait, the stop event among them: more running
  // processes are looked at in turns.
  const std::size_t group = MAXIMUM_WAIT_OBJECTS - 1;
  std::size_t ended = 0;
  Waited waited = Waited::Nothing;
  while (waited == Waited::Nothing) {
    if (stopSignal() != 0) return 0;
    if (gRunning.size() <= group) {
      waited = waitAmong(0, gRunning.size(), INFINITE, ended);
      continue;
    }
    for (std::size_t first = 0; first < gRunning.size() && waited == Waited::Nothing;
         first += group) {
      waited = waitAmong(first, std::min(group, gRunning.size() - first), 10, ended);
    }
  }
  if (waited == Waited::Stopped) return 0;
  DWORD code = 0;
  GetExitCodeProcess(gRunning[ended].process, &code);
  CloseHandle(gRunning[ended].process);
  const pid_t pid = gRunning[ended].pid;
  gRunning.erase(gRunning.begin() + static_cast<std::ptrdiff_t>(ended));
  waitStatus = static_cast<int>(code);
  return pid;
}

void endPrograms(const std::vector<pid_t>& pids) {
  std::vector<Running> ending;
  for (const pid_t pid : pids) {
    std::erase(gEndedAtStart, pid);
    const auto found = std::find_if(gRunning.begin(), gRunning.end(),
                                    [pid](const Running& running) { return running.pid == pid; });
    if (found == gRunning.end()) continue;
    ending.push_back(*found);
    gRunning.erase(found);
  }
  // The request to end: Ctrl+Break to the program's process group, where it shares the suite's
  // console; the kill for those still running once the grace period has passed.
  for (const Running& running : ending) {
    GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, static_cast<DWORD>(running.pid));
  }
  const ULONGLONG killAt = GetTickCount64() + static_cast<ULONGLONG>(kGracePeriod.count());
  for (const Running& running : ending) {
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now < killAt ? static_cast<DWORD>(killAt - now) : 0;
    if (WaitForSingleObject(running.process, left) != WAIT_OBJECT_0) {
      TerminateProcess(running.process, static_cast<UINT>(stopExitStatus(SIGTERM)));
      WaitForSingleObject(running.process, INFINITE);
    }
    CloseHandle(running.process);
  }
}

std::string describeExit(int waitStatus) {
  const DWORD code = static_cast<DWORD>(waitStatus);
  // An exception that ended the process (0xC0000005, an access violation) is its exit code.
  if (code >= 0xC0000000u) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
    return std::string("ended by exception ") + hex;
  }
  return "exit status " + std::to_string(code);
}

bool exitedCleanly(int waitStatus) {
  return waitStatus == 0;
}

void catchStopSignals() {
  if (gStopSignalsCaught) return;
  gStopSignalsCaught = true;
  gStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  catchSignal(SIGINT);
  catchSignal(SIGBREAK);
  catchSignal(SIGTERM);
}

int stopSignal() {
  return gStopSignal;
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
  // What the name denotes is looked at before anything is opened: a device is never read.
  const char* kind = kindOfFile(path);
  if (kind == kNotThere) {
    reason = "is not there";
    return false;
  }
  if (kind != kRegular) {
    reason = std::string("is ") + kind + ", not a regular file";
    return false;
  }
  const std::string tooLarge = "is larger than " + sizeInWords(maxBytes);
  std::error_code error;
  const std::uintmax_t size = fs::file_size(fs::path(wide(path)), error);
  if (!error && size > maxBytes) {
    reason = tooLarge;
    return false;
  }
  const platform::OpenResult opened = platform::openFile(path, platform::OpenMode::ReadExisting);
  if (opened.fd < 0) {
    reason = "cannot be read: " + opened.reason;
    return false;
  }
  std::vector<char> buffer(65536);
  bool read = true;
  while (true) {
    const long got = platform::readSome(opened.fd, buffer.data(), buffer.size());
    if (got < 0) {
      reason = "cannot be read: Input/output error";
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
  platform::closeFile(opened.fd);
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
  if (!written) reason = reasonOf(GetLastError());
  platform::closeFile(opened.fd);
  return written;
}

bool renameIntoPlace(const std::string& from, const std::string& to, std::string& reason) {
  if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0) {
    return true;
  }
  reason = reasonOf(GetLastError());
  return false;
}

std::string ownExecutableFolder() {
  std::vector<wchar_t> name(MAX_PATH);
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) {
      const std::u8string folder =
          fs::path(std::wstring(name.data(), length)).parent_path().u8string();
      return {folder.begin(), folder.end()};
    }
    name.resize(name.size() * 2);
  }
}

// A Windows executable begins with the letters MZ.
bool isExecutableFile(const std::string& path) {
  if (kindOfFile(path) != kRegular) return false;
  const platform::OpenResult opened = platform::openFile(path, platform::OpenMode::ReadExisting);
  if (opened.fd < 0) return false;
  char start[2] = {};
  std::size_t got = 0;
  long read = 0;
  while (got < sizeof start &&
         (read = platform::readSome(opened.fd, start + got, sizeof start - got)) > 0) {
    got += static_cast<std::size_t>(read);
  }
  platform::closeFile(opened.fd);
  return got == sizeof start && start[0] == 'M' && start[1] == 'Z';
}

}  // namespace terraquake::suite
