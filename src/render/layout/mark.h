// The product's sign: a valley "V" under a low sun, drawn in a 64-unit square. The made-with
// line of the wallpaper and the settings page's "/mark.svg" draw this one drawing.
#pragma once

#include <string>
#include <string_view>

namespace vt {

inline constexpr std::string_view kMarkAccent = "#F47B2A";

// The sign's shapes in its 64-unit square: the "V" in `ink`, the sun in the accent colour.
void write_mark_shapes(std::string& out, std::string_view ink);

}  // namespace vt
