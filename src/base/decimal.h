// Reading decimal numbers the way the program's values are written: an optional leading sign,
// then digits only (no blanks, nothing after).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vt {

// An optional "+", then digits. None for an empty text, a lone "+", any other character, or a
// value above 4294967295.
std::optional<std::uint32_t> parse_u32_decimal(std::string_view text);

// An optional "+" or "-", then digits; none outside the signed 64-bit range.
std::optional<std::int64_t> parse_i64_decimal(std::string_view text);

}  // namespace vt
