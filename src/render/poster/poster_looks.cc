/*
 * Keeps the fixed style table of the posters and answers lookups into it. A look index selects one
 * constant row, which callers get by reference, so nothing is copied and the row stays valid for
 * the whole run. The decoration stored in that row is then the key to the two spacing functions,
 * whose results belong together. There is no mutable state, so calls may come in any order.
 */
#include "render/poster/poster_looks.h"

#include <array>

#include "model/enums.h"

namespace vt {
namespace {

// Several rows share each list, and every such row repeats the matching cap height (0.66, 0.859 or
// 0.7), so a new leading font means changing those rows too.
constexpr std::string_view kLeague = "League Spartan, Anek Bangla, Inter";
constexpr std::string_view kAnton = "Anton, Anek Bangla, Inter";
constexpr std::string_view kBebas = "Bebas Neue, Anek Bangla, Inter";

using S = PosterStyle;
using D = PosterDecoration;

// clang-format off
constexpr std::array<PosterLookStyle, 9> kLooks = {{
  // background ink        families  cap    weight box_w box_h max  gap   track idx style        decoration centred caps  dark   radial photo
  {"#F5EEE6", "#121212", kLeague, 0.66f,  800, 600, 700, 176, 0.22f, 0,     0, S::Segments, D::None,  false, false, false, false, false},
  {"#0B0B0C", "#EFECE5", kAnton,  0.859f, 400, 600, 700, 330, 0.22f, 0,     1, S::Stack,    D::None,  false, true,  true,  true,  false},
  {"#FAF9F6", "#121212", kLeague, 0.66f,  800, 620, 470, 150, 0.17f, 0,     2, S::Uniform,  D::Frame, true,  true,  false, false, false},
  {"#FAF9F6", "#121212", kAnton,  0.859f, 400, 430, 600, 250, 0.22f, 0,     3, S::Stack,    D::Box,   false, true,  false, false, false},
  {"#EDEDE9", "#141414", "Inter, Tiro Bangla", 0.728f, 700, 900, 470, 108, 0.22f, 0, 4, S::Marker, D::None, true, false, false, false, false},
  {"#0C0C0D", "#F5F2EC", kBebas,  0.7f,   400, 620, 500, 176, 0.2f,  0.03f, 5, S::Uniform,  D::None,  true,  true,  true,  false, false},
  {"#D8CBB9", "#171513", kBebas,  0.7f,   400, 620, 500, 176, 0.2f,  0.03f, 6, S::Uniform,  D::None,  true,  true,  false, false, false},
  {"#F6F5F2", "#141414", kBebas,  0.7f,   400, 620, 500, 176, 0.2f,  0.03f, 7, S::Uniform,  D::None,  true,  true,  false, false, false},
  {"#0b0f18", "#FFFFFF", kAnton,  0.859f, 400, 960, 500, 190, 0.24f, 0,     8, S::Uniform,  D::None,  true,  true,  true,  false, true},
}};
// clang-format on

}  // namespace

const PosterLookStyle& poster_look_style(std::uint8_t look_index) {
  // Index 3 reads row 3, while 8 or 200 both read row 8, which keeps the access inside the nine
  // rows. A row added to the table stays unreachable until this bound moves.
  return kLooks[look_index > 7 ? kPhotoLookIndex : look_index];
}

std::string_view poster_look_name(PosterLook look) { return enum_name(look); }

std::vector<std::string_view> poster_look_names(std::span<const PosterLook> looks) {
  std::vector<std::string_view> names;
  names.reserve(looks.size());
  for (PosterLook look : looks) names.push_back(poster_look_name(look));
  return names;
}

// Twice decoration_margin, one margin for each side: 2 x 72 = 144 and 2 x 46 = 92. Change both
// functions together.
float decoration_fit_width(PosterDecoration decoration) {
  switch (decoration) {
    case PosterDecoration::Frame:
      return 144;
    case PosterDecoration::Box:
      return 92;
    case PosterDecoration::None:
      break;
  }
  return 0;
}

float decoration_margin(PosterDecoration decoration) {
  switch (decoration) {
    case PosterDecoration::Frame:
      return 72;
    case PosterDecoration::Box:
      return 46;
    case PosterDecoration::None:
      break;
  }
  return 0;
}

}  // namespace vt
