// Record output: the characters a layout produces for its values.
#include "textio/record_layout.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace terraquake::textio {

namespace {

constexpr std::string_view kRecordEnd = "\r\n";

// Right-aligns `text` in `width` columns, or writes `width` asterisks when it does not fit.
void appendPadded(std::string_view text, int32_t width, std::string& out) {
  const std::size_t columns = static_cast<std::size_t>(width);
  if (text.size() > columns) {
    out.append(columns, '*');
    return;
  }
  out.append(columns - text.size(), ' ');
  out.append(text);
}

// Aw: a longer text is cut to its first w characters, a shorter one has blanks before it.
void appendChars(std::string_view text, int32_t width, std::string& out) {
  const std::size_t columns = static_cast<std::size_t>(width);
  if (text.size() >= columns) {
    out.append(text.substr(0, columns));
    return;
  }
  out.append(columns - text.size(), ' ');
  out.append(text);
}

// A literal as written between the quotes of the layout: '' stands for one apostrophe.
void appendLiteral(std::string_view literal, std::string& out) {
  for (std::size_t i = 0; i < literal.size(); ++i) {
    out.push_back(literal[i]);
    if (literal[i] == '\'' && i + 1 < literal.size() && literal[i + 1] == '\'') ++i;
  }
}

// Infinity and NaN in Fw.d: the longest spelling that fits, right-aligned; else asterisks.
void appendNonFinite(float value, int32_t width, std::string& out) {
  std::string_view text = "";
  if (std::isnan(value)) {
    text = "NaN";
  } else if (!std::signbit(value)) {
    text = width >= 8 ? "Infinity" : "Inf";
  } else {
    text = width >= 9 ? "-Infinity" : "-Inf";
  }
  appendPadded(text, width, out);
}

// The decimals a float can have: its exact expansion ends within 149 places (2^-149).
constexpr int32_t kExactDecimals = 150;

}  // namespace

void formatInteger(int32_t value, int32_t width, std::string& out) {
  if (width <= 0) return;
  // The magnitude in 64 bits, so that -2147483648 has one.
  int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
  std::array<char, 12> digits{};
  std::size_t start = digits.size();
  do {
    digits[--start] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[--start] = '-';
  appendPadded({digits.data() + start, digits.size() - start}, width, out);
}

void formatReal(float value, int32_t width, int32_t decimals, std::string& out) {
  // Layouts always give w >= 1 and d >= 0; a direct caller's other widths write nothing.
  if (width <= 0 || decimals < 0) return;
  if (!std::isfinite(value)) {
    appendNonFinite(value, width, out);
    return;
  }
  // The exact decimal expansion of |value|: at most 39 integer digits and 149 decimals, so
  // "%.150f" prints it without rounding; e.g. 0.0625f -> "0.062500...0".
  std::array<char, 256> exact{};
  const int printed = std::snprintf(exact.data(), exact.size(), "%.*f", kExactDecimals,
                                    std::fabs(static_cast<double>(value)));
  const std::string_view expansion(exact.data(), static_cast<std::size_t>(printed));
  const std::size_t point = expansion.find('.');
  std::string_view integerDigits = expansion.substr(0, point);
  const std::string_view fraction = expansion.substr(point + 1);

  // The digits kept: integer digits, then up to 150 decimals (beyond them the expansion is 0).
  const std::size_t keptDecimals = static_cast<std::size_t>(decimals) < fraction.size()
                                       ? static_cast<std::size_t>(decimals)
                                       : fraction.size();
  std::array<char, 256> kept{};
  std::size_t keptSize = 1;  // kept[0] is room for a carry out of the first digit
  kept[0] = '0';
  for (char c : integerDigits) kept[keptSize++] = c;
  for (std::size_t i = 0; i < keptDecimals; ++i) kept[keptSize++] = fraction[i];

  // Half away from zero: the first dropped decimal decides, 0.0625 in F8.3 -> 0.063.
  const char firstDropped = keptDecimals < fraction.size() ? fraction[keptDecimals] : '0';
  if (firstDropped >= '5') {
    std::size_t i = keptSize;
    while (i > 0) {
      --i;
      if (kept[i] == '9') {
        kept[i] = '0';
        continue;
      }
      ++kept[i];
      break;
    }
  }

  // The rounded integer part without leading zeros (empty when it is 0).
  const std::size_t integerEnd = 1 + integerDigits.size();
  std::size_t integerStart = 0;
  while (integerStart < integerEnd && kept[integerStart] == '0') ++integerStart;
  bool allZero = integerStart == integerEnd;
  for (std::size_t i = integerEnd; i < keptSize; ++i) allZero = allZero && kept[i] == '0';
  // -0.0 and a negative value that rounds to zero are written without the minus sign.
  const bool minus = std::signbit(value) && !allZero;

  // Text = sign, integer digits, '.', d decimals; the leading "0" of a zero integer part only
  // when a column is left for it (0.5 in F4.3 -> ".500", in F8.3 -> "   0.500").
  const std::size_t integerSize = integerEnd - integerStart;
  const std::size_t requiredSize =
      (minus ? 1 : 0) + integerSize + 1 + static_cast<std::size_t>(decimals);
  const std::size_t columns = static_cast<std::size_t>(width);
  if (requiredSize > columns) {
    out.append(columns, '*');
    return;
  }
  const bool leadingZero = integerSize == 0 && requiredSize < columns;
  out.append(columns - requiredSize - (leadingZero ? 1 : 0), ' ');
  if (minus) out.push_back('-');
  if (leadingZero) out.push_back('0');
  out.append(kept.data() + integerStart, integerSize);
  out.push_back('.');
  out.append(kept.data() + integerEnd, keptSize - integerEnd);
  out.append(static_cast<std::size_t>(decimals) - keptDecimals, '0');
}

void formatRecords(const Layout& layout, std::span<const Value> values, std::string& out) {
  std::string_view rest = layout.notation();
  LayoutItem item;
  bool malformed = false;
  bool keepOpen = false;
  std::size_t next = 0;
  // Each field code takes the next value; a missing value or one of another kind (a slip in the
  // calling code) shows as a field of asterisks rather than reading past the values.
  const auto takeValue = [&](Value::Kind kind) -> const Value* {
    if (next >= values.size()) return nullptr;
    const Value* value = &values[next++];
    return value->kind == kind ? value : nullptr;
  };
  while (nextLayoutItem(rest, item, malformed)) {
    switch (item.kind) {
      case ItemKind::Text:
        appendLiteral(item.text, out);
        break;
      case ItemKind::EndRecord:
        out.append(kRecordEnd);
        break;
      case ItemKind::Blanks:
        out.append(static_cast<std::size_t>(item.width), ' ');
        break;
      case ItemKind::KeepOpen:
        keepOpen = true;
        break;
      case ItemKind::Integer:
        for (int32_t k = 0; k < item.repeat; ++k) {
          const Value* value = takeValue(Value::Kind::Integer);
          if (value == nullptr) {
            out.append(static_cast<std::size_t>(item.width), '*');
          } else {
            formatInteger(value->integer, item.width, out);
          }
        }
        break;
      case ItemKind::Real:
        for (int32_t k = 0; k < item.repeat; ++k) {
          const Value* value = takeValue(Value::Kind::Real);
          if (value == nullptr) {
            out.append(static_cast<std::size_t>(item.width), '*');
          } else {
            formatReal(value->real, item.width, item.decimals, out);
          }
        }
        break;
      case ItemKind::Chars:
        for (int32_t k = 0; k < item.repeat; ++k) {
          const Value* value = takeValue(Value::Kind::Text);
          if (value == nullptr) {
            out.append(static_cast<std::size_t>(item.width), '*');
          } else {
            appendChars(value->text, item.width, out);
          }
        }
        break;
    }
  }
  if (!keepOpen) out.append(kRecordEnd);
}

}  // namespace terraquake::textio
