// Free-form (list-directed) input: every console answer, the case file, the accelerogram header.
//
// Values are separated by blanks, tabs, a comma (with optional blanks around it) or the end of a
// line; a read continues on the following lines until its targets are filled, and the rest of
// the line it stops on is discarded. A comma with no value since the previous comma (or the
// start of the read) is a null value and leaves its target unchanged; r* stands for r nulls and
// r*v for r copies of v; a '/' ends the read. Text is quoted ('...' or "...", a doubled delimiter
// standing for one, continuing across lines) or runs to the next separator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "textio/fixed_text.h"
#include "textio/input_stream.h"

namespace terraquake::textio {

// Where one free-form value goes.
struct Target {
  enum class Kind { Integer, Real, Text };
  Kind kind;
  int32_t* integer = nullptr;
  float* real = nullptr;
  char* text = nullptr;
  std::size_t length = 0;  // text targets: the field's width

  Target(int32_t& v) : kind(Kind::Integer), integer(&v) {}    // NOLINT: implicit by design
  Target(float& v) : kind(Kind::Real), real(&v) {}            // NOLINT
  Target(char& v) : kind(Kind::Text), text(&v), length(1) {}  // NOLINT: a one-letter field
  template <std::size_t N>
  Target(FixedText<N>& v) : kind(Kind::Text), text(v.chars.data()), length(N) {}  // NOLINT
};

enum class ReadStatus {
  Ok,
  EndOfFile,    // report 24
  SyntaxError,  // report 59 (free-form) or 64 (fixed-field)
  ReadError,    // report 39
};

// One free-form read from `input`, which must stand at the start of a line; on return it stands
// at the start of the line after the one the read stopped on. When `cut` is given (one flag per
// target), the flag of a text target is set when its value was longer than the field and so cut
// to it; the other flags are left as they are.
ReadStatus readFreeFormValues(InputStream& input, std::span<const Target> targets,
                              std::span<bool> cut = {});

// The shortest decimal text that a real target reads back as `value` ("0.65" for 0.65f, "-2" for
// -2.0f), for naming a value in a message; "NaN", "Infinity" or "-Infinity" for the others.
std::string realText(float value);

}  // namespace terraquake::textio
