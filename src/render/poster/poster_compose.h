// Template D: the poster's own background and decoration, the quote set by the line fitting with
// its stressed words coloured, outlined or highlighted by look, the caption, then the calendar
// panel or the date strip, the footer and the resolutions panel.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "content/resolutions/resolution_panel.h"
#include "model/quote.h"
#include "render/compose.h"
#include "render/layout/compose_frame.h"
#include "render/resolutions_panel.h"
#include "render/scene.h"
#include "render/text/font_context.h"

namespace vt {

// Where the text block may go.
struct PosterTextBox {
  float left = 0;
  float right = 0;
  float centre_x = 0;
  float centre_y = 0;
  float box_scale = 1;  // the largest layout scale

  friend bool operator==(const PosterTextBox&, const PosterTextBox&) = default;
};

PosterTextBox poster_text_box(const Scene& scene, const ComposeFrame& frame);

// The quote's author trimmed; none for mottos, a blank author, and the user's own quotes by "Me".
std::optional<std::string> poster_caption(const Quote& quote);

// The first candidate left edge whose slot above the bottom limit holds the panel.
std::optional<PanelLayout> place_poster_resolutions(const ComposedLayers& layers,
                                                    const ResolutionsPanel& model,
                                                    const FontContext& fonts,
                                                    std::span<const float> lefts, float right,
                                                    float top, float bottom, bool portrait);

// Fills the (empty) layers with the whole poster picture above its background photo. Cannot fail.
void compose_poster(ComposedLayers& layers, const Scene& scene, const ComposeFrame& frame,
                    const FontContext& fonts);

}  // namespace vt
