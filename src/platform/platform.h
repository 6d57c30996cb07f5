// What differs between the systems the programs run on: opening files, the identity that decides
// whether two names denote one file, the reasons an open fails, the console's descriptors, and the
// terminal check. Everything above this interface works with the C runtime's file descriptors and
// never asks which system it is on. One side is built: POSIX (Linux) or Win32 (Windows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace terraquake::platform {

// The identity of an open file: device and inode on POSIX, volume serial number and file index on
// Windows. Two names denote one file when their identities are equal.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

enum class OpenMode {
  ReadOrCreate,   // read from the start; an absent file is created empty
  WriteOrCreate,  // written from the start and ended after the last write; created when absent
  ReadExisting,   // read an existing file; nothing is created
};

// Why an open failed, in the terms the error reports use.
enum class OpenFailure {
  None,
  NotFound,          // the name's folder does not exist
  PermissionDenied,  // the file may be neither written nor read
  InvalidName,       // the name cannot be a file name
  Other,             // any other reason (a file held open by another program, among them)
};

struct OpenResult {
  int fd = -1;  // the open descriptor, or -1
  OpenFailure failure = OpenFailure::None;
  // The failure may come from a file or folder that can only be read (a read-only file, a
  // folder, a read-only file system): opening it with ReadExisting may still succeed.
  bool mayOpenForReading = false;
  std::string reason;  // the system's words for the failure
};

// Opens `path` (UTF-8) in binary mode, so that CR LF is written and read as it stands.
OpenResult openFile(const std::string& path, OpenMode mode);

// The identity of the file that `path` names; false when it names none.
bool identityOfPath(const std::string& path, FileIdentity& identity);

// The identity of the open file `fd`; false when it has none.
bool identityOfFile(int fd, FileIdentity& identity);

// Writes all of `text`, resuming after partial writes; false when a write fails.
bool writeAll(int fd, std::string_view text);

// Reads up to `size` bytes; the count read, 0 at the end, or -1 when the read fails.
long readSome(int fd, char* buffer, std::size_t size);

void closeFile(int fd);

// Whether `fd` is a terminal (a console window on Windows).
bool isTerminal(int fd);

// Sets up the process's console before a run: the standard descriptors held open (a closed one on
// the null device, so that no file the run opens can take its place), in binary mode, and a
// console or pipe whose reader has gone away reported as a failed write, not the end of the
// process.
void prepareConsole();

// The descriptors of the standard streams.
constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

}  // namespace terraquake::platform
