// The composition of one picture's content layers for templates A, B and C in every content
// mode, with the footer lines and the resolutions panel last. compose_scene runs it.
#pragma once

#include "render/compose.h"
#include "render/scene.h"
#include "render/scrim.h"
#include "render/text/font_context.h"

namespace vt {

ComposedLayers compose_templates(const Scene& scene, const FontContext& fonts, const Scrim& scrim);

}  // namespace vt
