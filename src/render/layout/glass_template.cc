/*
 * Composes a quote and a glass calendar panel, stacked in one column for landscape and split into
 * two columns for portrait. Both layouts work out the block heights first, because the panel needs
 * its full size and must be written before the rules and the list that lie on it in the same SVG
 * layer. The gaps summed into the panel height are spent again as offsets when the blocks are
 * written, so the two sets of numbers must change together.
 */
#include "render/layout/glass_template.h"

#include <algorithm>

#include "render/calendar/calendar_dates.h"
#include "render/calendar/month_block.h"
#include "render/calendar/upcoming_list.h"
#include "render/layout/glass_panel.h"
#include "render/quote_block.h"
#include "render/svg_text.h"

namespace vt {
namespace {

constexpr TintColour kPanelTint{12, 16, 26};
constexpr std::string_view kRuleColour = "rgba(255,255,255,0.13)";
constexpr float kPanelWidth = 452;

struct MonthRows {
  int rows = 0;
  int next_rows = 0;
  CivilDate next;
};

// Week rows of this month and the next, counted from the scene's first weekday, since the block
// heights depend on them.
MonthRows month_rows(const Scene& scene) {
  MonthRows m;
  m.rows = week_rows(scene.today.year(), scene.today.month(), scene.week_start_day);
  m.next = next_month_first(scene.today.year(), scene.today.month());
  m.next_rows = week_rows(m.next.year(), m.next.month(), scene.week_start_day);
  return m;
}

void compose_landscape(ComposedLayers& layers, const Scene& scene, const ComposeFrame& frame,
                       const FontContext& fonts, float tint_opacity, bool show_quote,
                       bool show_calendar) {
  // With the usual margin of 72 on a 1920 canvas the panel starts at 1396.
  const float px = frame.width - frame.right_margin - kPanelWidth;
  if (show_quote && scene.quote) {
    // Beside the panel the quote keeps a gap of 56: 1396 - 56 - 72 = 1268, cut to 1040.
    const float max_width = show_calendar
                                ? std::min(px - 56 - frame.left, 1040.0f)
                                : std::min(frame.width - frame.right_margin - frame.left, 1040.0f);
    write_quote_block(
        layers, fonts, scene.accent, *scene.quote,
        {QuoteAnchor::BottomLeft, frame.left, frame.height - frame.bottom_margin, max_width},
        kQuoteSizesLandscape);
  }
  if (!show_calendar) return;

  const MonthRows m = month_rows(scene);
  const float month_h = month_block_height(m.rows);
  // The 62 must match the one passed to write_countdown_block, or the rule and the list below
  // would not follow the block's real height.
  const float countdown_h = countdown_height(m.next_rows, scene.focus.has_value(), 62);
  const auto items = non_focus_upcoming(scene.upcoming, 4);
  // The 47 is the 24 above the rule and the 23 from the rule to the list; with no items the rule
  // goes too.
  const float list_h = items.empty() ? 0 : upcoming_list_height(items.size()) + 47;
  // Top padding 34, bottom padding 28, and 49 between month and countdown, with a rule 24 into
  // that gap.
  const float h = 34 + month_h + 49 + countdown_h + list_h + 28;
  // The panel is centred on the work area but never starts above 24: a height of 1060 around 540
  // would start at 10 and is moved down to 24.
  const float y = std::max(frame.centre_y - h / 2, 24.0f);
  write_glass_panel(layers, px, y, kPanelWidth, h, 28, kPanelTint, tint_opacity, 0.16f, 1.25f);
  add_block(layers, "panel", px, y, kPanelWidth, h);

  // A padding of 36 on both sides of the 452 panel leaves the 380 column used below.
  const float x0 = px + 36;
  const float y0 = y + 34;
  write_month_block(layers, scene, x0, y0, 380, scene.today.year(), scene.today.month());
  write_rect(layers.layer2_svg, x0, y0 + month_h + 24, 380, 1, 0, kRuleColour);
  const float yc = y0 + month_h + 49;
  // Without a focus event the 210-wide small grid is centred in the 380-wide column.
  write_countdown_block(layers, scene, &fonts, scene.focus ? x0 : x0 + 85, yc, 210, 28,
                        m.next.year(), m.next.month(), scene.focus, 62, x0 + 380);
  if (!items.empty()) {
    write_rect(layers.layer2_svg, x0, yc + countdown_h + 24, 380, 1, 0, kRuleColour);
    write_upcoming_list(layers.layer2_svg, scene, &fonts, items, x0, yc + countdown_h + 47, 380);
  }
}

void compose_portrait(ComposedLayers& layers, const Scene& scene, const ComposeFrame& frame,
                      const FontContext& fonts, float tint_opacity, bool show_quote,
                      bool show_calendar) {
  if (show_quote && scene.quote) {
    write_quote_block(layers, fonts, scene.accent, *scene.quote,
                      {QuoteAnchor::Centre, frame.width / 2, 0.17f * frame.height,
                       std::min(frame.width - 144, 900.0f)},
                      kQuoteSizesPortrait);
  }
  if (!show_calendar) return;

  const MonthRows m = month_rows(scene);
  const float month_h = month_block_height(m.rows);
  const float countdown_h = countdown_height(m.next_rows, scene.focus.has_value(), 54);
  const auto items = non_focus_upcoming(scene.upcoming, 3);
  // The 45 is the 22 above the rule and the 23 below it; unlike in landscape, the rule is drawn
  // even with no items, so the 45 is always counted.
  const float right_h = countdown_h + 45 + (items.empty() ? 0 : upcoming_list_height(items.size()));
  const float content_h = std::max(month_h, right_h);
  // The taller column sets the height; 36 of the 66 lies above the content and 30 below.
  const float h = content_h + 66;
  // The panel's lower edge stays 72 above the bottom of the work area.
  const float y = frame.height - (72 + frame.bottom_inset) - h;
  const float w = frame.width - 144;
  write_glass_panel(layers, 72, y, w, h, 28, kPanelTint, tint_opacity, 0.16f, 1.25f);
  add_block(layers, "panel", 72, y, w, h);

  const float y0 = y + 36;
  write_month_block(layers, scene, 108, y0, 406, scene.today.year(), scene.today.month());
  // The left column ends at 108 + 406 = 514, so the divider at 550 has 36 on each side before the
  // right column at 586.
  write_rect(layers.layer2_svg, 550, y0, 1, content_h, 0, kRuleColour);
  write_countdown_block(layers, scene, &fonts, 586, y0, 196, 22, m.next.year(), m.next.month(),
                        scene.focus, 54, frame.width - 108);
  const float rule_y = y0 + countdown_h + 22;
  // The right column runs from 586 to 108 short of the canvas edge, hence width - 694: 386 on a
  // 1080 canvas.
  write_rect(layers.layer2_svg, 586, rule_y, frame.width - 694, 1, 0, kRuleColour);
  if (!items.empty()) {
    write_upcoming_list(layers.layer2_svg, scene, &fonts, items, 586, rule_y + 23,
                        frame.width - 694);
  }
}

}  // namespace

void compose_glass_template(ComposedLayers& layers, const Scene& scene, const ComposeFrame& frame,
                            const FontContext& fonts, float tint_opacity, bool show_quote,
                            bool show_calendar) {
  // A square canvas counts as landscape.
  if (is_portrait(frame)) {
    compose_portrait(layers, scene, frame, fonts, tint_opacity, show_quote, show_calendar);
  } else {
    compose_landscape(layers, scene, frame, fonts, tint_opacity, show_quote, show_calendar);
  }
}

}  // namespace vt
