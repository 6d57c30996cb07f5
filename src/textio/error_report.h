// The run's two ways to end on an error: an input/output report with its number, or a refusal
// of a case the analysis cannot hold. Both write one line on standard error, close every open
// file with all records written so far, and exit with status 1.
#pragma once

#include <cstdint>

namespace terraquake::textio {

enum class Channel : int32_t;

enum class Report : int32_t {
  PermissionDenied = 9,        // the file may be neither written nor read
  EndOfFile = 24,              // a read needs a line and the channel has none
  FileNotFound = 29,           // the name's directory does not exist
  OpenFailure = 30,            // any other failure to open or create
  WriteError = 38,             // a record cannot be written
  ReadError = 39,              // a line cannot be read
  NoSuchDevice = 42,           // the name's drive does not exist
  FileNameSpecification = 43,  // the name is not a valid file name
  WriteToReadOnly = 47,        // first record to a file opened for reading only
  ListDirectedSyntax = 59,     // a free-form value that does not fit its target
  InputConversion = 64,        // a fixed-field value that cannot be converted
};

// "terraquake: severe (N): <message with the channel's number and file name>".
[[noreturn]] void fatalError(Report report, Channel channel);

// "terraquake: error: <message>", the message formatted as by printf.
[[noreturn]] void refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Test seam for a harness that runs many inputs in one process (the fuzzers): after the report
// line has been written and every file closed, `handler` is called instead of exiting; it must
// not return (it throws). nullptr, the default, exits with status 1.
using EndOfRunHandler = void (*)();
void setEndOfRunHandler(EndOfRunHandler handler);

}  // namespace terraquake::textio
