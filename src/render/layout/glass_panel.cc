/*
 * Adds a panel's region to the layers' panel list and appends its tint, rim and highlight to the
 * SVG, in that order, so each is drawn over the one before.
 */
#include "render/layout/glass_panel.h"

#include <fmt/format.h>

#include "render/svg_text.h"

namespace vt {

void write_glass_panel(ComposedLayers& layers, float x, float y, float width, float height,
                       float radius, TintColour tint, float tint_opacity, float rim_opacity,
                       float saturation) {
  layers.panels.push_back(GlassPanel{x, y, width, height, radius, saturation});
  std::string& body = layers.layer2_svg;
  body += "<rect x=\"" + format_number(x, 1) + "\" y=\"" + format_number(y, 1) + "\" width=\"" +
          format_number(width, 1) + "\" height=\"" + format_number(height, 1) + "\" rx=\"" +
          format_number(radius, kShortest) + "\" " +
          fmt::format("fill=\"rgb({},{},{})\"", tint.r, tint.g, tint.b) + " fill-opacity=\"" +
          format_number(tint_opacity, 3) + "\"/>";
  // A stroke is centred on its path, so the half-pixel inset keeps the 1-wide rim inside the
  // panel.
  write_stroked_rect(body, x + 0.5f, y + 0.5f, width - 1, height - 1, radius - 0.5f,
                     white_alpha(rim_opacity), 1);
  // The highlight lies just under the rim and stops where the corners begin to curve: 396 wide for
  // a 452 panel of radius 28.
  write_rect(body, x + radius, y + 1, width - 2 * radius, 1, 0, white_alpha(0.1f));
}

}  // namespace vt
