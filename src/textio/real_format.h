// Fw.d: the exact conversion that textio::formatReal must reproduce character for character.
#pragma once

#include <cstdint>
#include <string>

namespace terraquake::textio {

// Fw.d from the complete decimal expansion of the float (printf with 150 decimals, where every
// float's expansion ends), rounded half away from zero on its digits. This is the definition of
// the field: formatReal (record_layout.h) writes the same characters by integer arithmetic and
// falls back to this routine only for the values its 64-bit arithmetic cannot hold (those need
// more than 20 columns), for more than kFastRealDecimals decimals and for Infinity and NaN.
// Appends exactly w characters; w < 1 or d < 0 appends nothing.
void formatRealReference(float value, int32_t width, int32_t decimals, std::string& out);

// The most decimals formatReal converts by integer arithmetic: m * 10^d < 2^24 * 10^11 < 2^61
// leaves room in 64 bits for the half added before the shift.
inline constexpr int32_t kFastRealDecimals = 11;

}  // namespace terraquake::textio
