/*
 * Copies the whole colour group from a palette into a scene, overwriting all nine members, so that
 * nothing of an earlier template or look shows through.
 */
#include "render/scene_colours.h"

namespace vt {

void set_colour_group(Scene& scene, const LookPalette& palette) {
  scene.look_colours = palette.look_colours;
  scene.text_colour = palette.text_colour;
  scene.panel_colour = palette.panel_colour;
  scene.soft_opacity = palette.soft_opacity;
  scene.muted_opacity = palette.muted_opacity;
  scene.dim_opacity = palette.dim_opacity;
  scene.faint_opacity = palette.faint_opacity;
  scene.poster_palette = palette.poster_palette;
  scene.today_glow = palette.today_glow;
}

}  // namespace vt
