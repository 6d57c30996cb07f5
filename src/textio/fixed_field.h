// Fixed-field input: the data lines of the accelerogram (8F9.6).
//
// Fields occupy consecutive columns from column 1; a short line reads as if blank padded; a comma
// ends a field early and the next one starts after it; blanks inside a field are ignored and a
// blank field is 0.0; without a decimal point the last d digits are decimals.
#pragma once

#include <span>
#include <string_view>

#include "textio/free_form.h"
#include "textio/record_layout.h"

namespace terraquake::textio {

// Converts one line (without its line end) into `targets`, one per Fw.d field of `layout`.
// Returns Ok or SyntaxError.
ReadStatus parseFixedFields(std::string_view line, const Layout& layout, std::span<float> targets);

}  // namespace terraquake::textio
