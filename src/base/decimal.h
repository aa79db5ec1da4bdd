// Reading unsigned decimal numbers the way the program's values are written: an optional
// leading "+", then digits only (no blanks, no "-", nothing after).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vt {

// None for an empty text, a lone "+", any other character, or a value above 4294967295.
std::optional<std::uint32_t> parse_u32_decimal(std::string_view text);

}  // namespace vt
