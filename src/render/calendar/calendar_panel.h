// The poster's calendar panel: month block, countdown and upcoming list between thin rules.
#pragma once

#include "render/compose.h"
#include "render/layout/compose_frame.h"
#include "render/scene.h"
#include "render/text/font_context.h"

namespace vt {

struct PanelRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

PanelRect calendar_panel_size(const Scene& scene, const ComposeFrame& frame);
// Writes into layer2_svg and records the "calendar" block.
// The countdown and list titles are cut to their measured room.
void write_calendar_panel(ComposedLayers& layers, const Scene& scene, const ComposeFrame& frame,
                          const FontContext& fonts);

}  // namespace vt
