#include "render/compose.h"

#include "render/layout/compose_templates.h"

namespace vt {

ComposedLayers compose_scene(const Scene& scene, const FontContext& fonts, const Scrim& scrim) {
  // Template D: the poster composition takes the scene here when the poster fits it (poster_fits
  // and compose_poster, with the empty layers and the composition frame); until the poster lands
  // every D scene is laid out as template A, which is also what a poster that does not fit gets.
  return compose_templates(scene, fonts, scrim);
}

}  // namespace vt
