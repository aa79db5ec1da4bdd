// A frosted panel: the blur region handed to the pipeline and its tint, rim and highlight.
#pragma once

#include <array>
#include <cstdint>

#include "render/compose.h"

namespace vt {

struct TintColour {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
};

// Appends the GlassPanel and writes tint, rim and highlight into layer2_svg; records no block.
void write_glass_panel(ComposedLayers& layers, float x, float y, float width, float height,
                       float radius, TintColour tint, float tint_opacity, float rim_opacity,
                       float saturation);

}  // namespace vt
