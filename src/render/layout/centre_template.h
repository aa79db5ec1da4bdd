// Template B, "Center + strip": the quote high in the middle and a calendar strip along the
// bottom with the next upcoming items.
#pragma once

#include "render/compose.h"
#include "render/layout/compose_frame.h"
#include "render/scene.h"
#include "render/text/font_context.h"

namespace vt {

void compose_centre_template(ComposedLayers& layers, const Scene& scene, const ComposeFrame& frame,
                             const FontContext& fonts, bool show_quote, bool show_calendar);

}  // namespace vt
