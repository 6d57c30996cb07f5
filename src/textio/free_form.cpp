// Free-form (list-directed) input: values, separators, nulls, repeats and their conversions.
#include "textio/free_form.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace terraquake::textio {

namespace {

// The longest single value a read accepts; one more character is a syntax error.
constexpr std::size_t kMaxValueChars = 2048;

// One item of the input: a value, r copies of it, or r nulls.
struct Item {
  std::array<char, kMaxValueChars + 1> chars{};  // room for the terminating NUL of strtof
  std::size_t size = 0;
  int64_t repeat = 1;
  bool null = false;
  std::string_view text() const { return {chars.data(), size}; }
};

constexpr bool isDigit(int c) {
  return c >= '0' && c <= '9';
}

// Ends an undelimited value: blank, tab, comma, slash, or the line or input end.
constexpr bool endsValue(int c) {
  return c == ' ' || c == '\t' || c == ',' || c == '/' || c < 0;
}

bool append(Item& item, int c) {
  if (item.size == kMaxValueChars) return false;
  item.chars[item.size++] = static_cast<char>(c);
  return true;
}

// A delimited text value after its opening delimiter: to the matching closing one, a doubled
// delimiter standing for one; the line ends inside contribute nothing.
ReadStatus readDelimited(InputStream& input, int delimiter, Item& item) {
  while (true) {
    const int c = input.get();
    if (c == InputStream::kEndOfInput) return ReadStatus::EndOfFile;
    if (c == InputStream::kReadFailed) return ReadStatus::ReadError;
    if (c == InputStream::kEndOfLine) continue;
    if (c == delimiter) {
      if (input.peek() != delimiter) return ReadStatus::Ok;
      input.get();
    }
    if (!append(item, c)) return ReadStatus::SyntaxError;
  }
}

// r of "r*": 1 to 2147483647.
bool repeatCount(std::string_view digits, int64_t& repeat) {
  repeat = 0;
  for (char c : digits) {
    repeat = repeat * 10 + (c - '0');
    if (repeat > INT32_MAX) return false;
  }
  return repeat >= 1;
}

// Takes the next item off the input, which stands on its first character. `first` is the target
// the item's first value goes to.
ReadStatus readItem(InputStream& input, const Target& first, Item& item) {
  item.size = 0;
  item.repeat = 1;
  item.null = false;
  // Digits followed by '*' are a repeat count: "3*" three nulls, "3*7" three sevens.
  while (isDigit(input.peek())) {
    if (!append(item, input.get())) return ReadStatus::SyntaxError;
  }
  if (item.size > 0 && input.peek() == '*') {
    input.get();
    if (!repeatCount(item.text(), item.repeat)) return ReadStatus::SyntaxError;
    item.size = 0;
    if (endsValue(input.peek())) {
      item.null = true;
      return ReadStatus::Ok;
    }
  }
  const int c = input.peek();
  if (item.size == 0 && (c == '\'' || c == '"')) {
    // A quote is never part of a number.
    if (first.kind != Target::Kind::Text) return ReadStatus::SyntaxError;
    input.get();
    return readDelimited(input, c, item);
  }
  while (!endsValue(input.peek())) {
    if (!append(item, input.get())) return ReadStatus::SyntaxError;
  }
  return ReadStatus::Ok;
}

// A number as written: sign, digits with at most one point (one digit at least), and an exponent
// letter E, D or Q (either case) with an optional sign and its digits.
struct Number {
  bool negative = false;
  std::string_view integerDigits;
  std::string_view fractionDigits;
  bool exponentNegative = false;
  std::string_view exponentDigits;
};

bool isExponentLetter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
}

std::string_view takeDigits(std::string_view& rest) {
  std::size_t n = 0;
  while (n < rest.size() && isDigit(rest[n])) ++n;
  const std::string_view digits = rest.substr(0, n);
  rest.remove_prefix(n);
  return digits;
}

bool parseNumber(std::string_view text, Number& number) {
  std::string_view rest = text;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    number.negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  number.integerDigits = takeDigits(rest);
  if (!rest.empty() && rest.front() == '.') {
    rest.remove_prefix(1);
    number.fractionDigits = takeDigits(rest);
  }
  if (number.integerDigits.empty() && number.fractionDigits.empty()) return false;
  if (rest.empty()) return true;
  if (!isExponentLetter(rest.front())) return false;
  rest.remove_prefix(1);
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    number.exponentNegative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  number.exponentDigits = takeDigits(rest);
  return !number.exponentDigits.empty() && rest.empty();
}

// Whole-number target: the value truncated toward zero, from its decimal digits exactly (so
// 2147483647.99999999999 is 2147483647, not a double rounded up to 2^31).
bool toInteger(std::string_view text, int32_t& value) {
  Number number;
  if (!parseNumber(text, number)) return false;
  // Exponents beyond any digit count only decide between zero and too large.
  constexpr int64_t kExponentCap = 100000;
  int64_t exponent = 0;
  for (char c : number.exponentDigits) {
    exponent = exponent * 10 + (c - '0');
    if (exponent > kExponentCap) exponent = kExponentCap;
  }
  if (number.exponentNegative) exponent = -exponent;
  // The digits without the point; the point stands after `pointAt` of them.
  const int64_t digitCount =
      static_cast<int64_t>(number.integerDigits.size() + number.fractionDigits.size());
  const auto digit = [&](int64_t k) -> int64_t {
    if (k >= digitCount) return 0;
    const std::size_t i = static_cast<std::size_t>(k);
    const char c = i < number.integerDigits.size()
                       ? number.integerDigits[i]
                       : number.fractionDigits[i - number.integerDigits.size()];
    return c - '0';
  };
  const int64_t pointAt = static_cast<int64_t>(number.integerDigits.size()) + exponent;
  int64_t firstNonZero = 0;
  while (firstNonZero < digitCount && digit(firstNonZero) == 0) ++firstNonZero;
  int64_t magnitude = 0;
  if (firstNonZero < digitCount && pointAt > firstNonZero) {
    if (pointAt - firstNonZero > 10) return false;
    for (int64_t k = firstNonZero; k < pointAt; ++k) magnitude = magnitude * 10 + digit(k);
  }
  const int64_t limit = number.negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
  if (magnitude > limit) return false;
  value = static_cast<int32_t>(number.negative ? -magnitude : magnitude);
  return true;
}

// Real target: correctly rounded from the decimal text, D and Q read as E.
bool toReal(std::string_view text, float& value) {
  Number number;
  if (!parseNumber(text, number)) return false;
  std::array<char, kMaxValueChars + 1> normalised{};
  for (std::size_t i = 0; i < text.size(); ++i) {
    normalised[i] = isExponentLetter(text[i]) ? 'e' : text[i];
  }
  char* end = nullptr;
  const float converted = std::strtof(normalised.data(), &end);
  if (end != normalised.data() + text.size() || std::isinf(converted)) return false;
  value = converted;
  return true;
}

// Text target: cut on the right, or padded with blanks on the right.
void toText(std::string_view text, const Target& target) {
  for (std::size_t i = 0; i < target.length; ++i) target.text[i] = i < text.size() ? text[i] : ' ';
}

ReadStatus store(const Item& item, const Target& target) {
  switch (target.kind) {
    case Target::Kind::Integer:
      return toInteger(item.text(), *target.integer) ? ReadStatus::Ok : ReadStatus::SyntaxError;
    case Target::Kind::Real:
      return toReal(item.text(), *target.real) ? ReadStatus::Ok : ReadStatus::SyntaxError;
    case Target::Kind::Text:
      toText(item.text(), target);
      return ReadStatus::Ok;
  }
  return ReadStatus::SyntaxError;
}

// The rest of the line the read stopped on is discarded.
ReadStatus finishLine(InputStream& input) {
  return input.skipLine() ? ReadStatus::Ok : ReadStatus::ReadError;
}

}  // namespace

ReadStatus readFreeFormValues(InputStream& input, std::span<const Target> targets,
                              std::span<bool> cut) {
  // No targets: exactly one line, whatever it holds.
  if (targets.empty()) {
    const int c = input.peek();
    if (c == InputStream::kReadFailed) return ReadStatus::ReadError;
    if (c == InputStream::kEndOfInput) return ReadStatus::EndOfFile;
    return finishLine(input);
  }
  Item item;
  std::size_t next = 0;
  bool valueSinceComma = false;
  while (next < targets.size()) {
    const int c = input.peek();
    if (c == InputStream::kReadFailed) return ReadStatus::ReadError;
    if (c == InputStream::kEndOfInput) return ReadStatus::EndOfFile;
    if (c == InputStream::kEndOfLine || c == ' ' || c == '\t') {
      input.get();
      continue;
    }
    if (c == ',') {
      // A comma with no value since the previous comma (or the start) is a null value.
      input.get();
      if (!valueSinceComma) ++next;
      valueSinceComma = false;
      continue;
    }
    if (c == '/') {
      input.get();
      return finishLine(input);
    }
    const ReadStatus status = readItem(input, targets[next], item);
    if (status != ReadStatus::Ok) return status;
    valueSinceComma = true;
    // A repeat beyond the targets left just fills them.
    const std::size_t left = targets.size() - next;
    const std::size_t count =
        static_cast<uint64_t>(item.repeat) < left ? static_cast<std::size_t>(item.repeat) : left;
    for (std::size_t k = 0; k < count && !item.null; ++k) {
      const Target& target = targets[next + k];
      const ReadStatus stored = store(item, target);
      if (stored != ReadStatus::Ok) return stored;
      if (target.kind == Target::Kind::Text && item.size > target.length && next + k < cut.size()) {
        cut[next + k] = true;
      }
    }
    next += count;
  }
  return finishLine(input);
}

std::string realText(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0.0f ? "Infinity" : "-Infinity";
  // The shortest digits that round back to the float, in plain or exponent form, whichever is
  // shorter: both are valid free-form reals.
  std::array<char, 64> text{};
  const std::to_chars_result written = std::to_chars(text.data(), text.data() + text.size(), value);
  return std::string(text.data(), written.ptr);
}

}  // namespace terraquake::textio
