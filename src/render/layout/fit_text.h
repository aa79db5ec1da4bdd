// Cutting a text by characters until its measured width fits a room.
#pragma once

#include <string>
#include <string_view>

#include "render/svg_text.h"
#include "render/text/font_context.h"

namespace vt {

// The text when it fits; else its longest `truncate_chars` cut that does, found by bisection over
// the character count (at least one character, which is the ellipsis alone).
std::string fit_text_to_width(const FontContext& fonts, std::string_view text,
                              const TextStyle& style, float room);
// Without fonts nothing can be measured and the text stays as it is.
std::string fit_text_to_width(const FontContext* fonts, std::string_view text,
                              const TextStyle& style, float room);

}  // namespace vt
