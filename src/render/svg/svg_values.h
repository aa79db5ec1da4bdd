// Readers of the SVG attribute values our writers produce: numbers, lengths, colours, paints,
// transforms and path data. Each gives an error text naming what it could not read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "render/svg/svg_geometry.h"

namespace vt {

// Straight (not premultiplied) colour, each channel 0..1.
struct Colour {
  float r = 0, g = 0, b = 0, a = 1;
};

struct Paint {
  enum class Kind : std::uint8_t { None, Colour, Url };
  Kind kind = Kind::None;
  Colour colour;
  std::string url;  // the id after "#"
};

// A whole number text: optional sign, digits, fraction, exponent; blanks around allowed.
Result<double> parse_number(std::string_view text);
// A number with an optional "px"; with allow_percent a "%" gives a fraction of 1 (50% = 0.5)
// and sets *percent.
Result<double> parse_length(std::string_view text, bool allow_percent = false,
                            bool* percent = nullptr);
// Numbers separated by blanks and/or commas.
Result<std::vector<double>> parse_number_list(std::string_view text);

// "#rgb", "#rrggbb", "rgb(r,g,b)", "rgba(r,g,b,a)" and the colour names of CSS level 1 plus
// "transparent".
Result<Colour> parse_colour(std::string_view text);
// "none", a colour or "url(#id)".
Result<Paint> parse_paint(std::string_view text);
// "url(#id)".
Result<std::string> parse_url(std::string_view text);

// translate, scale and rotate, in a list applied left to right.
Result<Affine> parse_transform(std::string_view text);

// M L H V C Z and their relative forms.
Result<Path> parse_path_data(std::string_view text);

}  // namespace vt
