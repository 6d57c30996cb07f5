// What the fuzz targets share: the end of a run turned into an exception, so that one process
// runs many inputs; console channels on memory files; the work folder of the targets that touch
// files; and the standard-error capture that lets a target check the report line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace terraquake::fuzz {

// Thrown where the program would exit after its report line.
struct RunEnded {};

// Makes every fatalError and refuse throw RunEnded (after the report line, all files closed).
void throwAtEndOfRun();

// A memory file holding `content`, positioned at its start.
int memoryFile(std::string_view content);

// Everything a descriptor holds, from its start.
std::string contentsOf(int fd);

// A fresh empty folder under the temporary directory, made the current one.
void enterScratchFolder();

// Removes everything in the current folder.
void emptyCurrentFolder();

void writeTextFile(const char* name, std::string_view content);

// Standard error goes to a memory file between start() and stop(); the sanitizers keep reporting
// to the standard error the process started with.
class StandardErrorCapture {
 public:
  StandardErrorCapture();
  void start();
  std::string stop();

 private:
  int saved_ = -1;
  int capture_ = -1;
};

// Lines of `text` as the readers count them: a line ends at LF, and a last line without LF
// still counts.
int64_t lineCount(std::string_view text);

// Whether `report` is one report line of the program: "terraquake: severe (N): <message of N>,
// unit U, file F" with N and its message from the error table and U a channel number (CONIN$ and
// CONOUT$ for the console), or "terraquake: error: <text>"; one LF at its end, none inside.
bool isReportLine(std::string_view report);

// Stops the fuzzer with `what` when a promised property does not hold.
[[noreturn]] void propertyFailed(const char* what);

}  // namespace terraquake::fuzz
