// The nine poster looks as data: colours, fonts, text-box limits, fitting style, decoration and
// flags of each. The line fitting, the poster composition and the pipeline read these rows.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "model/enum_types.h"

namespace vt {

// How the line fitting breaks and sizes the text.
enum class PosterStyle : std::uint8_t {
  Segments = 0,  // stressed words, connecting short words and plain words on lines of their own
  Stack = 1,     // every line sized to fill the box width
  Uniform = 2,   // one size for all lines
  Marker = 3,    // one size for all lines, stressed words on highlighter bars
};

enum class PosterDecoration : std::uint8_t {
  None = 0,
  Frame = 1,  // two corner brackets round the text
  Box = 2,    // a ruled box round the text, the last line on a solid bar
};

struct PosterLookStyle {
  std::string_view background;
  std::string_view ink;       // text and decorations
  std::string_view families;  // CSS order
  float cap_height = 0;       // capitals' height per pixel of size
  std::uint32_t weight = 400;
  float box_width = 0;   // reference pixels before scaling
  float box_height = 0;  // reference pixels before scaling
  float max_size = 0;    // reference pixels before scaling
  float line_gap = 0;    // per pixel of size (uniform style)
  float tracking = 0;    // em
  std::uint8_t index = 0;
  PosterStyle style = PosterStyle::Uniform;
  PosterDecoration decoration = PosterDecoration::None;
  bool centred = false;
  bool caps = false;
  bool dark = false;
  bool radial_shade = false;
  bool photo = false;
};

inline constexpr std::uint8_t kStackLookIndex = 1;
inline constexpr std::uint8_t kPhotoLookIndex = 8;

// The row of a look index; any index above 7 is the photo row.
const PosterLookStyle& poster_look_style(std::uint8_t look_index);

inline std::uint8_t look_index(PosterLook look) { return static_cast<std::uint8_t>(look); }

// "ink", "stack", ... "photo".
std::string_view poster_look_name(PosterLook look);
std::vector<std::string_view> poster_look_names(std::span<const PosterLook> looks);

// Box width the decoration takes from the fitting, and the margin it keeps round the text in
// the composition, both in reference pixels before scaling.
float decoration_fit_width(PosterDecoration decoration);
float decoration_margin(PosterDecoration decoration);

}  // namespace vt
