// Template A, "Glass panel": the quote at the lower left (top centre in portrait) and a frosted
// calendar panel with the month, the countdown and the upcoming list.
#pragma once

#include "render/compose.h"
#include "render/layout/compose_frame.h"
#include "render/scene.h"
#include "render/text/font_context.h"

namespace vt {

void compose_glass_template(ComposedLayers& layers, const Scene& scene, const ComposeFrame& frame,
                            const FontContext& fonts, float tint_opacity, bool show_quote,
                            bool show_calendar);

}  // namespace vt
