#include "render/compose.h"

namespace vt {

// Stand-in until the template writers land: no content layers, so a picture shows only its
// background, scrim and pixel passes. The template composition replaces this body and keeps the
// signature.
ComposedLayers compose_scene(const Scene& /*scene*/, const FontContext& /*fonts*/,
                             const Scrim& /*scrim*/) {
  return ComposedLayers{};
}

}  // namespace vt
