// The console channels and the two file channels of a run.
#include "textio/channels.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <string>

#include "textio/error_report.h"
#include "textio/fixed_field.h"
#include "textio/input_stream.h"

namespace terraquake::textio {

namespace {

// One file channel: the open file (or none), its identity for "same file" and its name as opened.
struct FileChannel {
  int fd = -1;
  bool readOnly = false;  // opened for reading only: its first record gives report 47
  dev_t device = 0;
  ino_t inode = 0;
  std::array<char, 31> name{};  // the trimmed name, NUL terminated
  std::size_t nameSize = 0;
};

struct Channels {
  int consoleOutputFd = 1;
  InputStream consoleInput{0};
  FileChannel reading;
  InputStream readingInput;
  FileChannel writing;
  std::string record;  // the characters of one write, reused from write to write
  bool brokenPipeIgnored = false;
};

Channels& channels() {
  static Channels state;
  return state;
}

void closeChannel(FileChannel& channel) {
  if (channel.fd >= 0) ::close(channel.fd);
  channel = FileChannel{};
}

// Writes all of `text`, resuming after partial writes. Returns false when the write fails.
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

// The input of a reading channel, or nullptr when no file is open on it.
InputStream* inputOf(Channel channel) {
  Channels& state = channels();
  if (channel == Channel::ConsoleInput) return &state.consoleInput;
  if (channel == Channel::Reading && state.reading.fd >= 0) return &state.readingInput;
  return nullptr;
}

void reportReadStatus(ReadStatus status, Channel channel, Report syntaxReport) {
  switch (status) {
    case ReadStatus::Ok:
      return;
    case ReadStatus::EndOfFile:
      fatalError(Report::EndOfFile, channel);
    case ReadStatus::SyntaxError:
      fatalError(syntaxReport, channel);
    case ReadStatus::ReadError:
      fatalError(Report::ReadError, channel);
  }
}

// The report for a failed open, from the system's reason.
Report openFailureReport(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return Report::FileNotFound;
    case EACCES:
      return Report::PermissionDenied;
    default:
      return Report::OpenFailure;
  }
}

enum class Purpose { Reading, Writing };

// Open-or-create `name` on `fileChannel`, keeping the file already there when the name denotes
// it. Returns true when a new file was opened (so the channel's input starts afresh).
bool openOnChannel(const FileName& name, Channel channel, FileChannel& fileChannel,
                   Purpose purpose) {
  const std::string_view trimmed = name.trimmed();
  std::array<char, 31> path{};
  for (std::size_t i = 0; i < trimmed.size(); ++i) path[i] = trimmed[i];
  const bool validName = !trimmed.empty() && trimmed.find('\0') == std::string_view::npos;

  struct stat named {};
  const bool sameFile = validName && fileChannel.fd >= 0 && ::stat(path.data(), &named) == 0 &&
                        named.st_dev == fileChannel.device && named.st_ino == fileChannel.inode;
  // The name given last is the one the channel's reports show.
  fileChannel.name = path;
  fileChannel.nameSize = trimmed.size();
  if (sameFile) return false;

  if (fileChannel.fd >= 0) ::close(fileChannel.fd);
  fileChannel.fd = -1;
  fileChannel.readOnly = false;
  if (!validName) fatalError(Report::FileNameSpecification, channel);

  int fd = -1;
  if (purpose == Purpose::Writing) {
    fd = ::open(path.data(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } else {
    fd = ::open(path.data(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
  }
  if (fd < 0) {
    // A file (or directory) that may only be read is opened for reading: on the writing channel
    // its first record gives report 47, on the reading channel its first read report 39.
    const int openError = errno;
    if (openError == EACCES || openError == EISDIR || openError == EROFS) {
      fd = ::open(path.data(), O_RDONLY | O_CLOEXEC);
      fileChannel.readOnly = fd >= 0;
    }
    if (fd < 0) fatalError(openFailureReport(openError), channel);
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) {
    ::close(fd);
    fatalError(Report::OpenFailure, channel);
  }
  fileChannel.fd = fd;
  fileChannel.device = opened.st_dev;
  fileChannel.inode = opened.st_ino;
  return true;
}

}  // namespace

std::string_view channelFileName(Channel channel) {
  const Channels& state = channels();
  switch (channel) {
    case Channel::ConsoleOutput:
      return "CONOUT$";
    case Channel::ConsoleInput:
      return "CONIN$";
    case Channel::Reading:
      return {state.reading.name.data(), state.reading.nameSize};
    case Channel::Writing:
      return {state.writing.name.data(), state.writing.nameSize};
  }
  return "";
}

void writeRecords(Channel channel, const Layout& layout, std::initializer_list<Value> values) {
  Channels& state = channels();
  // A console or file whose reader has gone away gives report 38, not the end of the process.
  if (!state.brokenPipeIgnored) {
    std::signal(SIGPIPE, SIG_IGN);
    state.brokenPipeIgnored = true;
  }
  int fd = state.consoleOutputFd;
  if (channel == Channel::Writing) {
    if (state.writing.fd < 0) fatalError(Report::WriteError, channel);
    if (state.writing.readOnly) fatalError(Report::WriteToReadOnly, channel);
    fd = state.writing.fd;
  } else if (channel != Channel::ConsoleOutput) {
    fatalError(Report::WriteError, channel);
  }
  state.record.clear();
  formatRecords(layout, std::span<const Value>(values.begin(), values.size()), state.record);
  if (!writeAll(fd, state.record)) fatalError(Report::WriteError, channel);
}

void readFreeForm(Channel channel, std::initializer_list<Target> targets) {
  InputStream* input = inputOf(channel);
  if (input == nullptr) fatalError(Report::EndOfFile, channel);
  const ReadStatus status =
      readFreeFormValues(*input, std::span<const Target>(targets.begin(), targets.size()));
  reportReadStatus(status, channel, Report::ListDirectedSyntax);
}

bool consumeLineIfAny(Channel channel) {
  InputStream* input = inputOf(channel);
  if (input == nullptr) return false;
  const int first = input->peek();
  if (first == InputStream::kEndOfInput) return false;
  if (first == InputStream::kReadFailed || !input->skipLine()) {
    fatalError(Report::ReadError, channel);
  }
  return true;
}

void readFixedFields(Channel channel, const Layout& layout, std::span<float> targets) {
  InputStream* input = inputOf(channel);
  if (input == nullptr) fatalError(Report::EndOfFile, channel);
  const int first = input->peek();
  if (first == InputStream::kEndOfInput) fatalError(Report::EndOfFile, channel);
  if (first == InputStream::kReadFailed) fatalError(Report::ReadError, channel);
  // The fields lie within the first columns of the line; the rest is passed over unread.
  TextLine line;
  if (takeLine(*input, line) == LineStatus::ReadFailed) fatalError(Report::ReadError, channel);
  const ReadStatus status = parseFixedFields(line.text(), layout, targets);
  reportReadStatus(status, channel, Report::InputConversion);
}

void openForReading(const FileName& name) {
  Channels& state = channels();
  if (openOnChannel(name, Channel::Reading, state.reading, Purpose::Reading)) {
    state.readingInput = InputStream(state.reading.fd);
  }
}

void openForWriting(const FileName& name) {
  Channels& state = channels();
  openOnChannel(name, Channel::Writing, state.writing, Purpose::Writing);
}

void closeAllChannels() {
  Channels& state = channels();
  closeChannel(state.reading);
  closeChannel(state.writing);
  state.readingInput = InputStream();
}

void reserveConsoleDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() returns the lowest free descriptor: this one.
    const int reserved = ::open("/dev/null", O_RDONLY);
    if (reserved >= 0 && reserved != fd) ::close(reserved);
  }
}

void attachConsole(int inputFd, int outputFd) {
  Channels& state = channels();
  closeAllChannels();
  state.consoleOutputFd = outputFd;
  state.consoleInput = InputStream(inputFd);
}

}  // namespace terraquake::textio
