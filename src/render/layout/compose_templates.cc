/*
 * Turns a scene into content layers: it computes the frame, derives from the content mode whether
 * quote and calendar show, and hands both flags to one template's composer. Quote mode bypasses
 * the templates and places the quote itself, and Photo mode writes neither quote nor calendar.
 * Footer lines and the resolutions panel follow in every mode, after the main content has recorded
 * its blocks in the shared layers.
 */
#include "render/layout/compose_templates.h"

#include <algorithm>

#include "render/layout/centre_template.h"
#include "render/layout/compose_frame.h"
#include "render/layout/footer_lines.h"
#include "render/layout/glass_template.h"
#include "render/layout/terminal_template.h"
#include "render/quote_block.h"
#include "render/resolutions_panel.h"

namespace vt {
namespace {

float shadow_factor(Shadow shadow) {
  switch (shadow) {
    case Shadow::Off:
      return 0;
    case Shadow::Soft:
      return 0.5f;
    case Shadow::Auto:
      // Auto counts as the full shadow, the same as a value outside the cases above.
      break;
  }
  return 1;
}

}  // namespace

ComposedLayers compose_templates(const Scene& scene, const FontContext& fonts, const Scrim& scrim) {
  ComposedLayers layers;
  const ComposeFrame frame = compose_frame(scene);
  layers.frame = layers_frame(frame);
  layers.grain = 2;

  // Template D reaches this point only when the poster does not take the scene (the poster
  // composition is tried before this in compose_scene); it is laid out as template A.
  const ContentMode mode = scene.content_mode;
  // Quote mode never reaches the switch below, so there show_quote holds only in Full mode.
  const bool show_quote = mode == ContentMode::Full || mode == ContentMode::Quote;
  const bool show_calendar = mode == ContentMode::Full || mode == ContentMode::Calendar;
  const float tint = scrim.panel_tint_opacity;

  if (mode == ContentMode::Quote) {
    if (scene.quote) {
      // The quote hangs from the right content edge; margins of 72 on a 1920 canvas leave 1776,
      // cut to 900.
      write_quote_block(layers, fonts, scene.accent, *scene.quote,
                        {QuoteAnchor::Right, frame.width - frame.right_margin, 0.6f * frame.height,
                         std::min(frame.width - frame.left - frame.right_margin, 900.0f)},
                        kQuoteSizesQuoteOnly);
    }
  } else if (mode != ContentMode::Photo) {
    switch (scene.template_) {
      case Template::B:
        compose_centre_template(layers, scene, frame, fonts, show_quote, show_calendar);
        break;
      case Template::C:
        compose_terminal_template(layers, scene, frame, fonts, tint, show_quote, show_calendar);
        break;
      case Template::A:
      case Template::D:
        compose_glass_template(layers, scene, frame, fonts, tint, show_quote, show_calendar);
        break;
    }
  }

  // No ink means white lines in text_a_svg.
  write_footer_lines(layers, scene, frame, fonts, std::nullopt, true);
  place_resolutions_panel(
      layers, scene, frame, fonts,
      ResolutionsContext{scene.accent, tint, shadow_factor(scene.shadow), true, true});
  return layers;
}

}  // namespace vt
