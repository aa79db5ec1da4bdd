#include "render/layout/fit_text.h"

#include "base/utf8.h"

namespace vt {

std::string fit_text_to_width(const FontContext& fonts, std::string_view text,
                              const TextStyle& style, float room) {
  if (measure_text(fonts, text, style) <= room) return std::string(text);
  std::size_t lo = 1;
  std::size_t hi = count_code_points(text);
  while (lo < hi) {
    const std::size_t mid = (lo + hi + 1) / 2;
    if (measure_text(fonts, truncate_chars(text, mid), style) <= room) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return truncate_chars(text, lo);
}

std::string fit_text_to_width(const FontContext* fonts, std::string_view text,
                              const TextStyle& style, float room) {
  return fonts ? fit_text_to_width(*fonts, text, style, room) : std::string(text);
}

}  // namespace vt
