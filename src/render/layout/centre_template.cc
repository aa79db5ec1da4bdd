/*
 * Lays out a centred quote and, along the bottom, a strip with this month's row, a rule, next
 * month's row in the left 60 percent and up to three upcoming items at the right. One helper
 * writes quote and strip together, so the entry point can run it into scratch layers first, read
 * the recorded block positions, and run it again with the quote moved. The y passed in moves the
 * quote alone; the strip is placed from the frame's bottom margin.
 */
#include "render/layout/centre_template.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/ascii.h"
#include "render/calendar/calendar_dates.h"
#include "render/calendar/calendar_strip.h"
#include "render/calendar/month_block.h"
#include "render/layout/block_style.h"
#include "render/layout/fit_text.h"
#include "render/quote_block.h"
#include "render/resolutions_panel.h"

namespace vt {
namespace {

void write_strip_items(std::string& body, const Scene& scene, const FontContext& fonts,
                       const std::vector<UpcomingItem>& items, float x, float y, float w) {
  // The item column starts 56 past next month's row, which takes 0.6 of the width.
  const float c = x + 0.6f * w + 56;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const UpcomingItem& item = items[i];
    // Rows are 17.4 high with gaps of 9, hence the step of 26.4; the first centre is 113 + 8.7 =
    // 121.7. These numbers must agree with the height computed in write_quote_and_strip.
    const float yi = y + 121.7f + 26.4f * static_cast<float>(i);
    write_circle(body, c + 3.5f, yi, 3.5f, mark_draw_colour(scene, item.colour, item.kind));
    write_text_element(
        body, c + 19, yi,
        fmt::format("{} {:02}", ascii_upper(weekday_label(item.date.weekday())), item.date.day()),
        TextAnchor::Start, block_style("#fff", kMonoMediumFamily, 12, 500, 0.04f), 0.68f);
    const std::string label = relative_day_label(days_between(scene.today, item.date));
    const TextStyle label_style = item.focus ? block_style(scene.accent, kMonoMediumFamily, 12, 500)
                                             : block_style("#fff", kMonoFamily, 12, 400);
    write_text_element(body, x + w, yi, label, TextAnchor::End, label_style,
                       item.focus ? 1.0f : 0.68f);
    // The title ends before the day label, which a narrow (portrait) strip brings close.
    const TextStyle title_style = block_style("#fff", kInterFamily, 14.5f, item.focus ? 600 : 500);
    // For a 1776-wide strip at x = 72, c is 1193.6 and the title starts at 1284.6, so the room is
    // 551.4 less the label's width.
    const float room = x + w - measure_text(fonts, label, label_style) - 12 - (c + 91);
    write_text_element(body, c + 91, yi,
                       fit_text_to_width(fonts, truncate_chars(item.title, 28), title_style, room),
                       TextAnchor::Start, title_style, 1);
  }
}

void write_quote_and_strip(ComposedLayers& layers, const Scene& scene, const ComposeFrame& frame,
                           const FontContext& fonts, bool show_quote, bool show_calendar, float y) {
  if (show_quote && scene.quote) {
    // The quote is centred on the canvas, not between the margins, so the larger margin counts on
    // both sides: 240 and 72 on a 1920 canvas leave 1440, cut to 1240.
    const float max_width =
        std::min(frame.width - 2 * std::max(frame.left, frame.right_margin), 1240.0f);
    write_quote_block(layers, fonts, scene.accent, *scene.quote,
                      {QuoteAnchor::Centre, frame.width / 2, y, max_width}, kQuoteSizesCentre);
  }
  if (!show_calendar) return;
  const std::vector<UpcomingItem> items(
      scene.upcoming.begin(),
      scene.upcoming.begin() + std::min<std::size_t>(scene.upcoming.size(), 3));
  const float n = static_cast<float>(items.size());
  // Three items give 18 + 52.2 + 113 = 183.2. A single item's 17.4 is raised to 33, which makes
  // the same 146 as an empty list.
  const float h = items.empty() ? 146 : std::max(9 * (n - 1) + 17.4f * n, 33.0f) + 113;
  const float x = frame.left;
  const float w = frame.width - frame.right_margin - frame.left;
  // A work area that leaves no width between the margins has no room for the strip.
  if (w <= 0) return;
  // bottom_margin reaches 64 above the work area's lower edge, so the strip ends 50 above that
  // edge whatever its height.
  const float top = frame.height - frame.bottom_margin + 14 - h;
  add_block(layers, "strip", x, top, w, h);
  std::string& body = layers.text_a_svg;
  write_calendar_strip(body, scene, fonts, x, top, w, scene.today.year(), scene.today.month(),
                       false);
  write_rect(body, x, top + 92, w, 1, 0, white_alpha(0.16f));
  const CivilDate next = next_month_first(scene.today.year(), scene.today.month());
  write_calendar_strip(body, scene, fonts, x, top + 113, 0.6f * w, next.year(), next.month(), true);
  write_strip_items(body, scene, fonts, items, x, top, w);
}

}  // namespace

void compose_centre_template(ComposedLayers& layers, const Scene& scene, const ComposeFrame& frame,
                             const FontContext& fonts, bool show_quote, bool show_calendar) {
  float y = 0.38f * frame.height;
  if (show_quote && show_calendar && scene.resolutions) {
    // A trial run finds where quote and strip land, so the quote can move up to make room for
    // the resolutions panel between them.
    ComposedLayers scratch;
    write_quote_and_strip(scratch, scene, frame, fonts, show_quote, show_calendar, y);
    const auto quote = find_block(scratch.blocks, "quote");
    const auto strip = find_block(scratch.blocks, "strip");
    // Without a quote, or with no width for the strip, a block is missing and y keeps its first
    // value.
    if (quote && strip) {
      y -= shrink_strip_for_resolutions(*scene.resolutions, scene, frame, fonts, quote->y,
                                        quote->height, strip->y);
    }
  }
  write_quote_and_strip(layers, scene, frame, fonts, show_quote, show_calendar, y);
}

}  // namespace vt
