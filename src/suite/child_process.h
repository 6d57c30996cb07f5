// What the suite does that differs between systems, each in a small function: its child
// processes (the program and the converter, each started in a run folder with its console on
// files, waited for and ended), the stop signals (an interrupt or a termination request), a
// regular file read whole up to a size cap, a file renamed into place at once, the folder of the
// suite's own executable. One side for POSIX (child_process.cpp), one for Windows
// (child_process_win32.cpp), where a wait status is the exit code and a stop signal an interrupt
// (Ctrl+C) or a Ctrl+Break that reaches the suite.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace terraquake::suite {

// ---- Child processes ---------------------------------------------------------------------------

// Where a started program's console goes. Paths are taken relative to the program's folder.
struct ConsoleFiles {
  std::string input;   // standard input; empty: /dev/null
  std::string output;  // standard output, created or replaced
  std::string errors;  // standard error, created or replaced
};

// Starts `program` (a path) with `arguments` (argv[1] on) in folder `folder`. Returns the process
// id, or -1 with `error` set when a console file cannot be opened or no process can be started. A
// program that cannot be executed ends at once with status 127 and a line on its standard error.
// The program starts in a process group of its own, with the signal mask and the signal actions
// this process started with.
pid_t startProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& folder, const ConsoleFiles& console, std::string& error);

// Waits for any started process. Returns its id and its wait status; 0 when a stop signal has come
// and no process has ended (those still running go on); -1 when none is left.
pid_t waitForAnyProgram(int& waitStatus);

// How long a process asked to end may take before it is killed.
constexpr std::chrono::milliseconds kGracePeriod{2000};

// Ends the started processes `pids` and waits for each: a termination request (SIGTERM), then,
// for those still running after kGracePeriod, the kill (SIGKILL). Each goes to the process's
// group, so that what the program started ends with it.
void endPrograms(const std::vector<pid_t>& pids);

// "exit status N", or "killed by signal N" (on Windows "ended by exception 0xC0000005"), from a
// wait status.
std::string describeExit(int waitStatus);

// True when a wait status is a normal exit with status 0.
bool exitedCleanly(int waitStatus);

// ---- Stop signals ------------------------------------------------------------------------------

// From here on an interrupt (SIGINT, Ctrl-C) or a termination request (SIGTERM) no longer ends
// the suite at once: it is noted, and waitForAnyProgram returns when it comes.
void catchStopSignals();

// The stop signal that has come, or 0.
int stopSignal();

// "SIGINT" or "SIGTERM".
std::string stopSignalName(int signal);

// The exit status of a program that ends because of `signal`, as a shell reports a program the
// signal ended: 128 + its number (130 for SIGINT, 143 for SIGTERM).
int stopExitStatus(int signal);

// ---- Files -------------------------------------------------------------------------------------

// Reads the whole of `path` into `text` when it is a regular file of at most `maxBytes` bytes.
// Returns false with `reason` set otherwise, in words that follow the file's name: "is not
// there", "is a FIFO, not a regular file", "is larger than 64 MiB", "cannot be read: ...". A
// FIFO or a device is never opened for reading, so nothing blocks and nothing is read from it.
bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string& text,
                     std::string& reason);

// Creates or replaces `path` with `text`. Returns false with `reason` set (the system's words)
// when it cannot be written whole.
bool writeTextFile(const std::string& path, std::string_view text, std::string& reason);

// Renames `from` to `to`, replacing `to` at once: a reader sees the old file or the new, never
// part of one. Returns false with `reason` set when it cannot.
bool renameIntoPlace(const std::string& from, const std::string& to, std::string& reason);

// The folder of the running executable; empty when it cannot be found.
std::string ownExecutableFolder();

// Whether `path` is a file this process may execute (not a folder).
bool isExecutableFile(const std::string& path);

// What an executable's file name ends with: "" on POSIX, ".exe" on Windows.
extern const char* const kExecutableSuffix;

}  // namespace terraquake::suite
