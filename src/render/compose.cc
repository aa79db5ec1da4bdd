#include "render/compose.h"

#include "render/layout/compose_frame.h"
#include "render/layout/compose_templates.h"
#include "render/poster/poster_compose.h"
#include "render/poster_fits.h"

namespace vt {

ComposedLayers compose_scene(const Scene& scene, const FontContext& fonts, const Scrim& scrim) {
  // Template D is a poster when the poster fits the scene; otherwise it is laid out as template A.
  if (scene.template_ == Template::D && poster_fits(scene)) {
    const ComposeFrame frame = compose_frame(scene);
    ComposedLayers layers;
    layers.frame = layers_frame(frame);
    layers.grain = kGrainNone;
    compose_poster(layers, scene, frame, fonts);
    return layers;
  }
  return compose_templates(scene, fonts, scrim);
}

}  // namespace vt
