// Fixed-field input: Fw.d fields of one line.
#include "textio/fixed_field.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace terraquake::textio {

namespace {

// The most characters a field may hold besides its blanks (far beyond any real data line).
constexpr std::size_t kMaxFieldChars = 2048;

constexpr bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
constexpr bool isSign(char c) {
  return c == '+' || c == '-';
}
constexpr bool isExponentLetter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
}

// Powers of ten that are exact in single precision: 10^10 = 2^10 5^10, 5^10 < 2^24.
constexpr std::array<float, 11> kExactPowersOfTen = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                                     1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
// A digit string at or below this is exact in single precision (2^24).
constexpr uint64_t kLargestExactSignificand = uint64_t{1} << 24;
// Beyond this a significand takes no more digits: the conversion goes the long way.
constexpr uint64_t kLargestGrowingSignificand = (UINT64_MAX - 9) / 10;
// Fields of at most this many columns are tried the plain way first (see readPlainField).
constexpr int32_t kPlainFieldColumns = 40;

// significand x 10^scale, negated when `negative`, when both the significand and the power of
// ten are exact floats: one single-precision product or quotient, rounded once. False (nothing
// written) otherwise.
bool exactQuotient(uint64_t significand, int64_t scale, bool negative, float& value) {
  const auto powers = static_cast<int64_t>(kExactPowersOfTen.size());
  if (significand > kLargestExactSignificand || scale <= -powers || scale >= powers) return false;
  const auto whole = static_cast<float>(significand);
  const float magnitude = scale >= 0 ? whole * kExactPowersOfTen[static_cast<std::size_t>(scale)]
                                     : whole / kExactPowersOfTen[static_cast<std::size_t>(-scale)];
  value = negative ? -magnitude : magnitude;
  return true;
}

// Converts one field (its blanks already removed) read as Fw.d.
//   "1.5"  -> 1.5         "1.5E2", "1.5d2", "1.5+2" -> 150
//   "15"   -> 15e-d       "-5" in F9.6 -> -5e-6, "1E2" in F9.6 -> 1e-4
//   "", "-", "." -> 0.0
// The value is the float nearest to the decimal value the field denotes (ties to even), as
// strtof gives it. An accelerogram field such as "-0.000341" is the significand 341 over 10^6:
// when the significand and the power of ten are both exact floats, one division (or
// multiplication) in single precision rounds the exact quotient once, to that nearest float. Any
// other field is written out in normalised form and read by strtof.
bool convertField(std::string_view field, int32_t decimals, float& value) {
  std::string_view rest = field;
  bool negative = false;
  if (!rest.empty() && isSign(rest.front())) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  // Mantissa digits, with the point if there is one; their value as a whole number while it
  // grows no further than 64 bits hold, and the digits after the point.
  const char* mantissa = rest.data();
  std::size_t digitCount = 0;
  int64_t fractionDigits = 0;
  uint64_t significand = 0;
  bool significandWhole = true;
  bool point = false;
  while (!rest.empty() && (isDigit(rest.front()) || (rest.front() == '.' && !point))) {
    const char c = rest.front();
    rest.remove_prefix(1);
    if (c == '.') {
      point = true;
      continue;
    }
    ++digitCount;
    if (point) ++fractionDigits;
    if (significand > kLargestGrowingSignificand) {
      significandWhole = false;
    } else {
      significand = significand * 10 + static_cast<uint64_t>(c - '0');
    }
  }
  const std::size_t mantissaSize = static_cast<std::size_t>(rest.data() - mantissa);
  // The exponent: a letter with an optional sign, or a sign alone, then digits.
  bool exponentNegative = false;
  int64_t exponent = 0;
  if (!rest.empty()) {
    if (isExponentLetter(rest.front()))
      rest.remove_prefix(1);
    else if (!isSign(rest.front()))
      return false;
    if (!rest.empty() && isSign(rest.front())) {
      exponentNegative = rest.front() == '-';
      rest.remove_prefix(1);
    }
    if (rest.empty() || digitCount == 0) return false;
    // Beyond any field width an exponent only decides between zero and too large.
    constexpr int64_t kExponentCap = 100000;
    while (!rest.empty() && isDigit(rest.front())) {
      exponent = exponent * 10 + (rest.front() - '0');
      if (exponent > kExponentCap) exponent = kExponentCap;
      rest.remove_prefix(1);
    }
    if (!rest.empty()) return false;
  }
  if (exponentNegative) exponent = -exponent;
  // A lone sign or point is zero.
  if (digitCount == 0) {
    value = 0.0f;
    return true;
  }
  // Without a point the last d digits are decimals.
  if (!point) exponent -= decimals;
  // The short way: significand x 10^scale with both exact in single precision.
  if (significandWhole && exactQuotient(significand, exponent - fractionDigits, negative, value)) {
    return true;
  }
  std::array<char, kMaxFieldChars + 32> normalised;
  const int printed =
      std::snprintf(normalised.data(), normalised.size(), "%s%.*se%lld", negative ? "-" : "",
                    static_cast<int>(mantissaSize), mantissa, static_cast<long long>(exponent));
  if (printed < 0 || static_cast<std::size_t>(printed) >= normalised.size()) return false;
  const float converted = std::strtof(normalised.data(), nullptr);
  if (std::isinf(converted)) return false;
  value = converted;
  return true;
}

// The plain way, in one pass over the field's columns, for the fields the generator and the
// converter write ("-0.000341", " 0.000009"): blanks, an optional sign, digits with at most one
// point, blanks. It gives what convertField gives for the same characters. False (nothing
// written) for a field of any other form (a blank between the digits, a comma, an exponent) or
// beyond the short way's reach: the general reader then takes the field.
bool readPlainField(std::string_view columns, int32_t decimals, float& value) {
  const char* c = columns.data();
  const char* const end = c + columns.size();
  while (c != end && *c == ' ') ++c;
  bool negative = false;
  if (c != end && isSign(*c)) {
    negative = *c == '-';
    ++c;
  }
  uint64_t significand = 0;
  const char* const digitsStart = c;
  while (c != end && isDigit(*c))
    significand = significand * 10 + static_cast<uint64_t>(*c++ - '0');
  const bool point = c != end && *c == '.';
  const char* fractionStart = c;
  if (point) {
    fractionStart = ++c;
    while (c != end && isDigit(*c)) {
      significand = significand * 10 + static_cast<uint64_t>(*c++ - '0');
    }
  }
  const auto fractionDigits = static_cast<int64_t>(c - fractionStart);
  const auto digitCount = static_cast<int64_t>(c - digitsStart) - (point ? 1 : 0);
  while (c != end && *c == ' ') ++c;
  if (c != end) return false;
  // No digit: 0.0 (a lone sign or point too).
  if (digitCount == 0) {
    value = 0.0f;
    return true;
  }
  // Nineteen digits always fit 64 bits; without a point the last d digits are decimals.
  if (digitCount > 19) return false;
  const int64_t scale = (point ? 0 : -static_cast<int64_t>(decimals)) - fractionDigits;
  return exactQuotient(significand, scale, negative, value);
}

}  // namespace

ReadStatus parseFixedFields(std::string_view line, const Layout& layout, std::span<float> targets) {
  std::size_t column = 0;  // 0-based start of the next field
  std::size_t next = 0;
  const auto read = [&](const LayoutItem& item) {
    if (item.kind == ItemKind::Blanks) column += static_cast<std::size_t>(item.width);
    if (item.kind != ItemKind::Real) return true;
    for (int32_t k = 0; k < item.repeat; ++k) {
      // A plain field (no comma in its columns) the plain way.
      if (item.width <= kPlainFieldColumns) {
        const std::size_t end = column + static_cast<std::size_t>(item.width);
        const std::string_view columns =
            column < line.size() ? line.substr(column, end - column) : std::string_view();
        float value = 0.0f;
        if (readPlainField(columns, item.decimals, value)) {
          if (next < targets.size()) targets[next] = value;
          ++next;
          column = end;
          continue;
        }
      }
      // The field's columns, cut short by a comma or the end of the line; blanks dropped.
      std::array<char, kMaxFieldChars> field;
      std::size_t size = 0;
      const std::size_t end = column + static_cast<std::size_t>(item.width);
      std::size_t c = column;
      for (; c < end && c < line.size(); ++c) {
        if (line[c] == ',') break;
        if (line[c] == ' ') continue;
        if (size == field.size()) return false;
        field[size++] = line[c];
      }
      const bool comma = c < end && c < line.size() && line[c] == ',';
      column = comma ? c + 1 : end;
      float value = 0.0f;
      if (!convertField({field.data(), size}, item.decimals, value)) return false;
      if (next < targets.size()) targets[next] = value;
      ++next;
    }
    return true;
  };
  if (const LayoutItem* only = layout.onlyItem()) {
    return read(*only) ? ReadStatus::Ok : ReadStatus::SyntaxError;
  }
  std::string_view rest = layout.notation();
  LayoutItem item;
  bool malformed = false;
  while (nextLayoutItem(rest, item, malformed)) {
    if (!read(item)) return ReadStatus::SyntaxError;
  }
  return ReadStatus::Ok;
}

}  // namespace terraquake::textio
