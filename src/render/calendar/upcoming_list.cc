/*
 * Writes a heading and then one 42-high row per item: weekday over day number, a coloured dot, the
 * title, and the relative day at the right edge. The items are drawn in the order given, and the
 * caller limits their number. Dot colours come from the month grid's colour function, so an event
 * looks the same in both.
 */
#include "render/calendar/upcoming_list.h"

#include <fmt/format.h>

#include "base/ascii.h"
#include "render/calendar/calendar_dates.h"
#include "render/calendar/month_block.h"
#include "render/layout/block_style.h"
#include "render/layout/fit_text.h"
#include "render/text/font_context.h"

namespace vt {
namespace {

// The least space kept between a title and the day label after it.
constexpr float kLabelGap = 12;

}  // namespace

// 18.5 is the heading's share, and the rows below start at that same offset.
float upcoming_list_height(std::size_t items) { return 42 * static_cast<float>(items) + 18.5f; }

void write_upcoming_list(std::string& body, const Scene& scene, const FontContext* fonts,
                         const std::vector<UpcomingItem>& items, float x, float y, float width) {
  const std::string& ink = scene.text_colour;
  write_text_element(body, x, y + 5.25f, "UPCOMING", TextAnchor::Start,
                     block_style(ink, kInterFamily, 10.5f, 600, 0.16f), scene.muted_opacity);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const UpcomingItem& item = items[i];
    const float t = y + 18.5f + 42 * static_cast<float>(i);
    write_text_element(body, x + 22, t + 10, ascii_upper(weekday_label(item.date.weekday())),
                       TextAnchor::Middle, block_style(ink, kInterFamily, 9.5f, 500, 0.12f),
                       scene.soft_opacity);
    write_text_element(body, x + 22, t + 27.75f, fmt::format("{}", item.date.day()),
                       TextAnchor::Middle, block_style(ink, kInterFamily, 18, 600), 1);
    write_circle(body, x + 59.5f, t + 21, 3.5f, mark_draw_colour(scene, item.colour, item.kind));
    const std::string label = relative_day_label(days_between(scene.today, item.date));
    const TextStyle label_style = block_style(ink, kMonoFamily, 12, 400);
    write_text_element(body, x + width, t + 21, label, TextAnchor::End, label_style,
                       scene.soft_opacity);
    const TextStyle title_style = block_style(ink, kInterFamily, 15, 500);
    // The label is measured first because the title gets what it leaves. With width 400 and a
    // label 60 wide the room is 400 - 72 - 60 - 12 = 256, so the title ends by x + 328 and the
    // label starts at x + 340.
    const float room =
        fonts ? width - 72 - measure_text(*fonts, label, label_style) - kLabelGap : width;
    write_text_element(body, x + 72, t + 21,
                       fit_text_to_width(fonts, truncate_chars(item.title, 28), title_style, room),
                       TextAnchor::Start, title_style, 1);
  }
}

}  // namespace vt
