#include "textio/line_reader.h"

#include <cstddef>

namespace terraquake::textio {

std::string lineLocation(std::string_view fileName, int32_t lineNumber) {
  std::string location = "line " + std::to_string(lineNumber) + " of ";
  location += fileName;
  return location;
}

LineReader::LineReader(InputStream& input, std::string_view fileName)
    : input_(input), fileName_(fileName) {}

bool LineReader::next(std::string_view& line, std::string& error) {
  error.clear();
  const LineStatus status = takeLine(input_, line_);
  if (status == LineStatus::ReadFailed) {
    error = "cannot read " + fileName_;
    return false;
  }
  if (status == LineStatus::EndOfInput) return false;
  ++lineNumber_;
  if (line_.tooLong) {
    line = line_.text();
    error = lineLocation(fileName_, lineNumber_) + " is longer than " +
            std::to_string(TextLine::kMaxChars) + " characters";
    return false;
  }
  line = line_.text();
  return true;
}

bool nextLine(std::string_view& text, std::string_view& line) {
  if (text.empty()) return false;
  const std::size_t end = text.find('\n');
  line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

}  // namespace terraquake::textio
