// Reading a report or motion file held in memory line by line.
#pragma once

#include <string_view>

namespace terraquake::suite {

// Takes the next line of `text` into `line` without its line end (LF, or CR LF), and removes it
// from `text`; false when no line is left.
bool nextLine(std::string_view& text, std::string_view& line);

}  // namespace terraquake::suite
