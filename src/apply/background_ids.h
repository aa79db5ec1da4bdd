// Background ids as the history keeps them: a photo id, or "gen:" and a generated palette.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vt {

inline constexpr std::string_view kGeneratedBackgroundPrefix = "gen:";

// At least four characters beginning with "gen:".
bool is_generated_background_id(std::string_view id);

// The palette of a generated id: the rest after "gen:" as an unsigned 32-bit decimal number, a
// leading "+" allowed and nothing else (no blanks, no "-"); none when it does not read so.
std::optional<std::uint32_t> generated_palette(std::string_view id);

}  // namespace vt
