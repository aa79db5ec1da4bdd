// Filling a scene's colour group from a template and look's palette: the members are always set
// together.
#pragma once

#include "render/layout/look_colours.h"
#include "render/scene.h"

namespace vt {

void set_colour_group(Scene& scene, const LookPalette& palette);

}  // namespace vt
