// Record layouts: the notation every prompt, message and report record is written in.
//
//   'text'      literal text, leading and trailing blanks included ('' stands for one ')
//   /           ends the current record (CR LF)
//   Iw          whole number right-aligned in w columns
//   Fw.d        real right-aligned in w columns with d decimals
//   Aw          text field of w columns
//   nX          n blanks
//   kIw kFw.d   a count k before a field code repeats it: 3F8.3 is F8.3, F8.3, F8.3
//   $           as the last item: the last record is left open (a console prompt)
//
// Items are separated by blanks and/or commas. A layout is checked when the program is compiled:
// a malformed one does not build.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "textio/fixed_text.h"

namespace terraquake::textio {

enum class ItemKind {
  Text,       // literal text
  EndRecord,  // '/'
  Integer,    // Iw
  Real,       // Fw.d
  Chars,      // Aw
  Blanks,     // nX
  KeepOpen,   // '$'
};

struct LayoutItem {
  ItemKind kind = ItemKind::Text;
  int32_t width = 0;     // w of Iw, Fw.d, Aw; n of nX
  int32_t decimals = 0;  // d of Fw.d
  int32_t repeat = 1;    // k of kIw, kFw.d, kAw
  // Text items: the literal between the quotes, doubled quotes not yet collapsed.
  std::string_view text;
};

// Takes the next item off the front of `rest`. Returns false at the end of the layout, and sets
// `malformed` when the notation is broken (then the item is meaningless).
constexpr bool nextLayoutItem(std::string_view& rest, LayoutItem& item, bool& malformed);

class Layout {
 public:
  consteval Layout(const char* notation) : notation_(notation) {  // NOLINT: implicit by design
    std::string_view rest = notation_;
    LayoutItem item;
    bool malformed = false;
    bool open = false;
    int32_t count = 0;
    while (nextLayoutItem(rest, item, malformed)) {
      if (open) throw "'$' must be the last item of a layout";
      if (item.kind == ItemKind::KeepOpen) open = true;
      if (++count == 1) only_ = item;
    }
    if (malformed) throw "malformed record layout";
    single_ = count == 1;
  }
  constexpr std::string_view notation() const { return notation_; }
  // The item of a layout that holds exactly one, read when the program is compiled (5F12.6, the
  // layout of every spectra row; 8F9.6, of every accelerogram line), so that the writer and the
  // reader need not read the notation again for each record; nullptr for any other layout.
  constexpr const LayoutItem* onlyItem() const { return single_ ? &only_ : nullptr; }

 private:
  std::string_view notation_;
  bool single_ = false;
  LayoutItem only_;
};

// One value of a write, taken by the next field code of the layout.
struct Value {
  enum class Kind { Integer, Real, Text };
  Kind kind;
  int32_t integer = 0;
  float real = 0.0f;
  std::string_view text;

  constexpr Value(int32_t v) : kind(Kind::Integer), integer(v) {}     // NOLINT
  constexpr Value(float v) : kind(Kind::Real), real(v) {}             // NOLINT
  constexpr Value(std::string_view v) : kind(Kind::Text), text(v) {}  // NOLINT
  constexpr Value(const char& v) : kind(Kind::Text), text(&v, 1) {}   // NOLINT: a one-letter field
  template <std::size_t N>
  constexpr Value(const FixedText<N>& v) : kind(Kind::Text), text(v.view()) {}  // NOLINT
};

// Appends the characters `layout` produces for `values` to `out`: each record ended by CR LF,
// the last one left open when the layout ends with '$'. The values must match the field codes in
// number and kind; a field left without a value of its kind is written as asterisks.
void formatRecords(const Layout& layout, std::span<const Value> values, std::string& out);

// ---- Field conversions, as the layouts use them -------------------------------------------------

// Iw: appends exactly w characters.
void formatInteger(int32_t value, int32_t width, std::string& out);
// Fw.d: the exact binary value rounded half away from zero; appends exactly w characters.
// Integer arithmetic in real_format.cpp; real_format.h holds the exact reference it reproduces.
void formatReal(float value, int32_t width, int32_t decimals, std::string& out);

// ---- Implementation of the constexpr parser -----------------------------------------------------

namespace layout_detail {
constexpr bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
constexpr bool readCount(std::string_view& rest, int32_t& value) {
  if (rest.empty() || !isDigit(rest.front())) return false;
  value = 0;
  while (!rest.empty() && isDigit(rest.front())) {
    if (value > 99999) return false;
    value = value * 10 + (rest.front() - '0');
    rest.remove_prefix(1);
  }
  return true;
}
}  // namespace layout_detail

constexpr bool nextLayoutItem(std::string_view& rest, LayoutItem& item, bool& malformed) {
  using layout_detail::readCount;
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == ',')) rest.remove_prefix(1);
  if (rest.empty()) return false;
  item = LayoutItem{};
  const char c = rest.front();
  if (c == '\'') {
    rest.remove_prefix(1);
    std::size_t end = 0;
    while (true) {
      if (end >= rest.size()) {
        malformed = true;
        return false;
      }
      if (rest[end] == '\'') {
        if (end + 1 < rest.size() && rest[end + 1] == '\'') {
          end += 2;
          continue;
        }
        break;
      }
      ++end;
    }
    item.kind = ItemKind::Text;
    item.text = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return true;
  }
  if (c == '/' || c == '$') {
    item.kind = c == '/' ? ItemKind::EndRecord : ItemKind::KeepOpen;
    rest.remove_prefix(1);
    return true;
  }
  int32_t count = 1;
  bool counted = readCount(rest, count);
  if (rest.empty() || count < 1) {
    malformed = true;
    return false;
  }
  const char code = rest.front();
  rest.remove_prefix(1);
  if (code == 'X') {
    if (!counted) {
      malformed = true;
      return false;
    }
    item.kind = ItemKind::Blanks;
    item.width = count;
    return true;
  }
  if (code != 'I' && code != 'F' && code != 'A') {
    malformed = true;
    return false;
  }
  item.kind = code == 'I' ? ItemKind::Integer : code == 'F' ? ItemKind::Real : ItemKind::Chars;
  item.repeat = count;
  if (!readCount(rest, item.width) || item.width < 1) {
    malformed = true;
    return false;
  }
  if (code == 'F') {
    if (rest.empty() || rest.front() != '.') {
      malformed = true;
      return false;
    }
    rest.remove_prefix(1);
    if (!readCount(rest, item.decimals)) {
      malformed = true;
      return false;
    }
  }
  return true;
}

}  // namespace terraquake::textio
