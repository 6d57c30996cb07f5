// Child processes of the suite: the program and the converter, each started in a run folder with
// its console on files.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace terraquake::suite {

// Where a started program's console goes. Paths are taken relative to the program's folder.
struct ConsoleFiles {
  std::string input;   // standard input; empty: /dev/null
  std::string output;  // standard output, created or replaced
  std::string errors;  // standard error, created or replaced
};

// Starts `program` (a path) with `arguments` (argv[1] on) in folder `folder`. Returns the process
// id, or -1 with `error` set when a console file cannot be opened or no process can be started. A
// program that cannot be executed ends at once with status 127 and a line on its standard error.
pid_t startProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& folder, const ConsoleFiles& console, std::string& error);

// Waits for any started process. Returns its id and its wait status, or -1 when none is left.
pid_t waitForAnyProgram(int& waitStatus);

// "exit status N", or "killed by signal N", from a wait status.
std::string describeExit(int waitStatus);

// True when a wait status is a normal exit with status 0.
bool exitedCleanly(int waitStatus);

}  // namespace terraquake::suite
