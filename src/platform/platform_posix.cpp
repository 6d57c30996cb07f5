// The POSIX side of the platform interface.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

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

}  // namespace terraquake::platform
