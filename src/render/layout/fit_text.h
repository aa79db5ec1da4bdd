// Cutting a text by characters until its measured width fits a room.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "render/svg_text.h"
#include "render/text/font_context.h"

namespace vt {

// The text when it fits; else its longest `truncate_chars` cut that does, found by bisection over
// the character count (at least one character, which is the ellipsis alone).
std::string fit_text_to_width(const FontContext& fonts, std::string_view text,
                              const TextStyle& style, float room);
// wrap_balanced, then checked line by line with the measured widths: its word-gap estimate can
// fall short of a font's real space (Tiro Bangla's is wider than "n n" - "nn" suggests), so
// a line may come out wider than the width; then the text is wrapped again at a width narrower
// by the excess, a few times at most. A single word wider than the width stays on its own line.
std::vector<std::string> wrap_within_width(const FontContext& fonts, std::string_view text,
                                           float max_width, const TextStyle& style);

// Without fonts nothing can be measured and the text stays as it is.
std::string fit_text_to_width(const FontContext* fonts, std::string_view text,
                              const TextStyle& style, float room);

}  // namespace vt
