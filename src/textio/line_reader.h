// The one line reader of the companion tools and the suite: the lines of a text file or of a text
// held in memory, counted from 1, with the errors every reader reports in the same words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "textio/input_stream.h"

namespace terraquake::textio {

// "line N of NAME": where a message points.
std::string lineLocation(std::string_view fileName, int32_t lineNumber);

class LineReader {
 public:
  // Lines of `input` (which must outlive the reader), reported under `fileName`.
  LineReader(InputStream& input, std::string_view fileName);

  // Takes the next line, without its line end, into `line` (valid until the next call). Returns
  // false at the end of the input with `error` left empty, or on a failure with `error` set:
  // "cannot read NAME", or "line N of NAME is longer than 4096 characters" (that line is counted
  // and passed over, and `line` holds its first 4096 characters).
  bool next(std::string_view& line, std::string& error);

  // The number of the line taken last (0 before the first).
  int32_t lineNumber() const { return lineNumber_; }

 private:
  InputStream& input_;
  std::string fileName_;
  TextLine line_;
  int32_t lineNumber_ = 0;
};

// Takes the next line of `text` into `line` without its line end (LF, or CR LF), and removes it
// from `text`; false when no line is left. For texts held whole in memory (a report, a motion).
bool nextLine(std::string_view& text, std::string_view& line);

}  // namespace terraquake::textio
