/*
 * Fits text by measuring it, either cutting it to one line's room or wrapping it and wrapping
 * again when a line measures too wide.
 */
#include "render/layout/fit_text.h"

#include <algorithm>

#include "base/utf8.h"

namespace vt {

std::string fit_text_to_width(const FontContext& fonts, std::string_view text,
                              const TextStyle& style, float room) {
  if (measure_text(fonts, text, style) <= room) return std::string(text);
  // Counts above hi are known to be too wide, and lo is either 1 or a count that fitted. If not
  // even one character fits, the result is still the cut at 1, wider than the room.
  std::size_t lo = 1;
  std::size_t hi = count_code_points(text);
  while (lo < hi) {
    // Rounding up keeps the loop moving: with lo = 1 and hi = 2, rounding down would test 1 for
    // ever.
    const std::size_t mid = (lo + hi + 1) / 2;
    if (measure_text(fonts, truncate_chars(text, mid), style) <= room) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return truncate_chars(text, lo);
}

std::vector<std::string> wrap_within_width(const FontContext& fonts, std::string_view text,
                                           float max_width, const TextStyle& style) {
  std::vector<std::string> lines = wrap_balanced(fonts, text, max_width, style);
  float width = max_width;
  for (int round = 0; round < 4; ++round) {
    const std::vector<float> widths = measure_texts(fonts, lines, style);
    float excess = 0;
    bool breakable = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // The 0.01 absorbs float noise, which would otherwise cause a needless wrap.
      if (widths[i] <= max_width + 0.01f) continue;
      excess = std::max(excess, widths[i] - max_width);
      breakable = breakable || lines[i].find(' ') != std::string::npos;
    }
    // When no line that is too wide holds a space, a narrower wrap cannot help.
    if (excess <= 0 || !breakable) break;
    // The cuts add up over the rounds: a 512 line in a width of 500 makes the next wrap 487.5.
    width -= excess + 0.5f;
    if (width <= 0) break;
    lines = wrap_balanced(fonts, text, width, style);
  }
  return lines;
}

std::string fit_text_to_width(const FontContext* fonts, std::string_view text,
                              const TextStyle& style, float room) {
  return fonts ? fit_text_to_width(*fonts, text, style, room) : std::string(text);
}

}  // namespace vt
