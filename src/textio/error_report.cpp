// The error report line and the end of the run that follows it.
#include "textio/error_report.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "textio/channels.h"

namespace terraquake::textio {

namespace {

struct ReportText {
  Report report;
  std::string_view message;  // %d: the channel number, %s: the channel's file name
};

constexpr ReportText kReportTexts[] = {
    {Report::EndOfFile, "end-of-file during read, unit %d, file %s"},
    {Report::ListDirectedSyntax, "list-directed I/O syntax error, unit %d, file %s"},
    {Report::InputConversion, "input conversion error, unit %d, file %s"},
    {Report::FileNotFound, "file not found, unit %d, file %s"},
    {Report::NoSuchDevice, "no such device, unit %d, file %s"},
    {Report::FileNameSpecification, "file name specification error, unit %d, file %s"},
    {Report::PermissionDenied, "permission to access file denied, unit %d, file %s"},
    {Report::WriteToReadOnly, "write to READONLY file, unit %d, file %s"},
    {Report::OpenFailure, "open failure, unit %d, file %s"},
    {Report::WriteError, "error during write, unit %d, file %s"},
    {Report::ReadError, "error during read, unit %d, file %s"},
};

constexpr std::string_view kProgramTag = "terraquake: ";

void writeToStandardError(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

EndOfRunHandler endOfRunHandler = nullptr;

// Every file keeps the records written so far; nothing else is written.
[[noreturn]] void endRun() {
  closeAllChannels();
  if (endOfRunHandler != nullptr) endOfRunHandler();
  std::exit(1);
}

}  // namespace

void fatalError(Report report, Channel channel) {
  std::string_view message = "unknown error, unit %d, file %s";
  for (const ReportText& text : kReportTexts) {
    if (text.report == report) message = text.message;
  }
  std::string line(kProgramTag);
  line += "severe (" + std::to_string(static_cast<int32_t>(report)) + "): ";
  for (std::size_t i = 0; i < message.size(); ++i) {
    if (message[i] == '%' && i + 1 < message.size() && message[i + 1] == 'd') {
      line += std::to_string(static_cast<int32_t>(channel));
      ++i;
    } else if (message[i] == '%' && i + 1 < message.size() && message[i + 1] == 's') {
      line += channelFileName(channel);
      ++i;
    } else {
      line += message[i];
    }
  }
  line += '\n';
  writeToStandardError(line);
  endRun();
}

void setEndOfRunHandler(EndOfRunHandler handler) {
  endOfRunHandler = handler;
}

void refuse(const char* format, ...) {
  std::array<char, 1024> message{};
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(message.data(), message.size(), format, arguments);
  va_end(arguments);
  std::string line(kProgramTag);
  line += "error: ";
  line += message.data();
  line += '\n';
  writeToStandardError(line);
  endRun();
}

}  // namespace terraquake::textio
