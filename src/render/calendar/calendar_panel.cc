/*
 * Lays out the calendar panel and writes it as SVG, in two columns on a portrait frame and in one
 * column at the right on a landscape frame. calendar_panel_size adds up the heights of the parts,
 * and write_calendar_panel calls it for the rectangle and then places the parts with its own
 * offsets. The spacing numbers therefore occur in both functions and must change together.
 */
#include "render/calendar/calendar_panel.h"

#include <algorithm>

#include "render/calendar/calendar_dates.h"
#include "render/calendar/month_block.h"
#include "render/calendar/upcoming_list.h"
#include "render/svg_text.h"

namespace vt {
namespace {

struct PanelCounts {
  int rows = 0;
  int next_rows = 0;
  CivilDate next;
  std::vector<UpcomingItem> items;
};

// Used by both the sizing and the writing, so that they agree on the week rows and the list items.
PanelCounts panel_counts(const Scene& scene, bool portrait) {
  PanelCounts c;
  c.rows = week_rows(scene.today.year(), scene.today.month(), scene.week_start_day);
  c.next = next_month_first(scene.today.year(), scene.today.month());
  c.next_rows = week_rows(c.next.year(), c.next.month(), scene.week_start_day);
  c.items = non_focus_upcoming(scene.upcoming, portrait ? 3 : 4);
  return c;
}

}  // namespace

PanelRect calendar_panel_size(const Scene& scene, const ComposeFrame& frame) {
  const bool portrait = is_portrait(frame);
  const PanelCounts c = panel_counts(scene, portrait);
  const float n = static_cast<float>(c.items.size());
  const float list = c.items.empty() ? 0 : 42 * n;
  if (portrait) {
    // The 47 is the 24 above the rule under the countdown plus the 23 below it; it counts even
    // without a list, since portrait draws that rule anyway.
    const float right = countdown_height(c.next_rows, scene.focus.has_value(), 54) + 47 +
                        (c.items.empty() ? 0 : list + 18.5f);
    // The columns stand side by side, so the taller one sets the height.
    const float h = std::max(month_block_height(c.rows), right);
    return {72, frame.height - (frame.bottom_inset + 72) - h, frame.width - 144, h};
  }
  // The 65.5 is 24 above the list's rule, 23 below it and the 18.5 that portrait also adds to the
  // list.
  const float h = countdown_height(c.next_rows, scene.focus.has_value(), 62) +
                  month_block_height(c.rows) + 49 + (c.items.empty() ? 0 : list + 65.5f);
  // Centred on centre_y, but the top never rises above 24: centre_y 540 with h 1100 would give -10
  // and becomes 24.
  return {frame.width - frame.right_margin - 452, std::max(frame.centre_y - h / 2, 24.0f), 452, h};
}

void write_calendar_panel(ComposedLayers& layers, const Scene& scene, const ComposeFrame& frame,
                          const FontContext& fonts) {
  const bool portrait = is_portrait(frame);
  const PanelCounts c = panel_counts(scene, portrait);
  const PanelRect p = calendar_panel_size(scene, frame);
  std::string& body = layers.layer2_svg;
  const std::string& rule = scene.panel_colour;
  const int year = scene.today.year();
  const int month = scene.today.month();
  if (portrait) {
    write_rect(body, p.x, p.y - 41, p.width, 1, 0, rule);
    // The recorded block begins at the rule, 41 above the panel's own top, and grows by as much.
    add_block(layers, "calendar", p.x, p.y - 41, p.width, p.height + 41);
    write_month_block(layers, scene, p.x, p.y, 406, year, month);
    // The rule stands 36 from both columns: 406 + 36 = 442, and 442 + 36 = 478.
    write_rect(body, p.x + 442, p.y, 1, p.height, 0, rule);
    write_countdown_block(layers, scene, &fonts, p.x + 478, p.y, 196, 22, c.next.year(),
                          c.next.month(), scene.focus, 54, p.x + p.width);
    const float rule_y = p.y + countdown_height(c.next_rows, scene.focus.has_value(), 54) + 24;
    write_rect(body, p.x + 478, rule_y, p.width - 478, 1, 0, rule);
    if (!c.items.empty()) {
      write_upcoming_list(body, scene, &fonts, c.items, p.x + 478, rule_y + 23, p.width - 478);
    }
    return;
  }
  write_rect(body, p.x - 48, p.y - 8, 1, p.height + 16, 0, rule);
  add_block(layers, "calendar", p.x, p.y, p.width, p.height);
  write_month_block(layers, scene, p.x, p.y, p.width, year, month);
  // Each week row moves the rule down by 48: 5 rows put it at 338.5 below the top, 6 rows at
  // 386.5.
  const float rule_y = p.y + 48 * static_cast<float>(c.rows) + 98.5f;
  write_rect(body, p.x, rule_y, p.width, 1, 0, rule);
  const float top = rule_y + 25;
  // Without a focus event the 210 wide month is centred, (452 - 210) / 2 = 121 from the left; with
  // one it moves to the left edge.
  const float cx = scene.focus ? p.x : p.x + (p.width - 210) / 2;
  write_countdown_block(layers, scene, &fonts, cx, top, 210, 28, c.next.year(), c.next.month(),
                        scene.focus, 62, p.x + p.width);
  if (!c.items.empty()) {
    const float list_rule = top + countdown_height(c.next_rows, scene.focus.has_value(), 62) + 24;
    write_rect(body, p.x, list_rule, p.width, 1, 0, rule);
    write_upcoming_list(body, scene, &fonts, c.items, p.x, list_rule + 23, p.width);
  }
}

}  // namespace vt
