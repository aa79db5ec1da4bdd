// The font family lists and the text-style shorthand shared by the template block writers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "render/svg_text.h"

namespace vt {

inline constexpr std::string_view kInterFamily = "Inter, Tiro Bangla";
inline constexpr std::string_view kSoraFamily = "Sora, Inter";
inline constexpr std::string_view kMonoFamily = "IBM Plex Mono, Inter";
inline constexpr std::string_view kMonoMediumFamily = "IBM Plex Mono Medium, IBM Plex Mono, Inter";
inline constexpr std::string_view kMonoSemiBoldFamily =
    "IBM Plex Mono SemiBold, IBM Plex Mono, Inter";
inline constexpr std::string_view kQuoteSerifFamily = "Instrument Serif, Tiro Bangla";
inline constexpr std::string_view kBanglaFamily = "Tiro Bangla, Instrument Serif";

// A text style with its fill and letter-spacing (a fraction of the size) set in one call.
inline TextStyle block_style(std::string_view fill, std::string_view family, float size,
                             std::uint16_t weight, float letter_spacing = 0) {
  TextStyle style = default_text_style(std::string(family), size, weight);
  style.fill = std::string(fill);
  style.letter_spacing = letter_spacing;
  return style;
}

}  // namespace vt
