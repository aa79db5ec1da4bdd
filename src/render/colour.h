// Colours written as "#" and three or six hexadecimal digits: the one reader every user colour
// passes through before it reaches an SVG attribute.
#pragma once

#include <optional>
#include <string_view>

namespace vt {

struct Rgb {
  float r = 0;
  float g = 0;
  float b = 0;

  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// White space trimmed; "#abc" reads as "#aabbcc"; anything else gives none.
std::optional<Rgb> parse_hex_colour(std::string_view text);

bool is_hex_colour(std::string_view text);

}  // namespace vt
