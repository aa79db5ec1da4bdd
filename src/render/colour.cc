/*
 * Turns a hex colour text into three channels from 0 to 255; the yes-or-no test runs the same
 * parse, so the two cannot disagree.
 */
#include "render/colour.h"

#include "base/ascii.h"
#include "base/unicode.h"

namespace vt {
namespace {}  // namespace

std::optional<Rgb> parse_hex_colour(std::string_view text) {
  const std::string_view t = trim_white_space(text);
  if (t.empty() || t[0] != '#') return std::nullopt;
  int d[6];
  const std::size_t n = t.size() - 1;
  if (n != 3 && n != 6) return std::nullopt;
  for (std::size_t i = 0; i < n; ++i) {
    d[i] = hex_digit_value(t[i + 1]);
    if (d[i] < 0) return std::nullopt;
  }
  // A short colour uses each digit twice: the "a" of "#abc" gives 10 x 16 + 10 = 170.
  auto channel = [&](int k) {
    const int hi = n == 3 ? d[k] : d[2 * k];
    const int lo = n == 3 ? d[k] : d[2 * k + 1];
    return static_cast<float>(hi * 16 + lo);
  };
  return Rgb{channel(0), channel(1), channel(2)};
}

bool is_hex_colour(std::string_view text) { return parse_hex_colour(text).has_value(); }

}  // namespace vt
