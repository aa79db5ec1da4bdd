// The one-line date strip under a full-layout poster: the date and, with a focus event, the days
// left to it.
#pragma once

#include <string>

#include "render/compose.h"
#include "render/layout/compose_frame.h"
#include "render/scene.h"
#include "render/text/font_context.h"

namespace vt {

struct PosterInk {
  std::string background;
  std::string ink;
  std::string accent;
  bool photo = false;  // the photo look: lighter secondary text
};

// "THU 26 NOV 2026".
std::string poster_date_text(const CivilDate& date);

// Writes into layer2_svg, centred above the bottom margin, and records the "info" block.
void write_poster_date_strip(ComposedLayers& layers, const Scene& scene, const ComposeFrame& frame,
                             const FontContext& fonts, const PosterInk& colours);

}  // namespace vt
