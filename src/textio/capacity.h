// The capacity of the analysis: samples of an accelerogram and periods of a spectrum grid, at the
// most. Every per-sample and per-period array of the program, and every reader of its files, is
// sized by this one number; messages about it are formatted from it.
#pragma once

#include <cstdint>

namespace terraquake::textio {

constexpr int32_t kCapacity = 9999;

}  // namespace terraquake::textio
