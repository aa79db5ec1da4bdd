// The black, soft-edged shading above the background that keeps text readable, and the two
// numbers that follow from it: the text-shadow opacity and the frosted panels' tint opacity.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "model/enum_types.h"
#include "render/background.h"

namespace vt {

struct Scrim {
  std::string svg;  // "<defs>...</defs>" and the rectangles
  float text_shadow_opacity = 0;
  float panel_tint_opacity = 0;
};

// 0 template A landscape, 1 template A portrait, 2 template B, 3 template C, 4 quote-only content,
// 5 poster or photo-only content.
using ScrimKind = std::uint8_t;

// One (offset, opacity) stop of a shade gradient.
using ShadeStop = std::pair<float, float>;

// Appends the radial shade "sh{n}" (n = the counter after incrementing it) to the definitions and
// its full-canvas rectangle to the body. rx, ry, cx, cy are fractions of the canvas; every stop
// opacity is multiplied by f.
void write_shade_gradient(std::uint32_t& counter, float width, float height, float f, float rx,
                          float ry, float cx, float cy, std::span<const ShadeStop> stops,
                          std::string& defs, std::string& body);

// The shading for a scrim kind over a background with the given luminances, on a reference
// canvas of width by height. `focus` is the vertical focus fraction of template B (0.38).
Scrim write_scrim(ScrimKind kind, float focus, const RegionLuminances& lum, Shadow shadow,
                  float width, float height);

}  // namespace vt
