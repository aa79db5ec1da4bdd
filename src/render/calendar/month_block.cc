/*
 * Draws a month as a grid of SVG text and circles, either under a large month heading or as a
 * small grid beside a countdown to a chosen date. Both blocks append to layer 2 and share one grid
 * writer, which takes its sizes from a GridMetrics. The height functions repeat the sums of the
 * drawing code, so an offset changed in one place has to be changed in the other. Shapes written
 * later cover earlier ones.
 */
#include "render/calendar/month_block.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/ascii.h"
#include "render/calendar/calendar_dates.h"
#include "render/layout/block_style.h"
#include "render/layout/fit_text.h"
#include "render/layout/look_colours.h"
#include "render/text/font_context.h"

namespace vt {

GridMetrics month_grid_metrics(float width) {
  GridMetrics m;
  m.width = width;
  return m;
}

// Filled by position, in the field order of GridMetrics; moving a field there would silently mix
// up these sizes.
GridMetrics small_grid_metrics(float width) {
  return GridMetrics{width, 16, 26, 12.5f, 22, 3.5f, 0.25f, true};
}

// The check runs on the remap's result, so a colour taken from the look is checked just like one
// the user typed.
std::string mark_draw_colour(const Scene& scene, std::string_view colour, EventKind kind) {
  LookPalette palette;
  palette.look_colours = scene.look_colours;
  palette.poster_palette = scene.poster_palette;
  // Only the exact default text is remapped: a colour that merely resembles one (a blank
  // around it) is the user's own, checked and trimmed after the remap.
  return checked_event_colour(remap_accent_colour(palette, colour, scene.accent), kind);
}

// Draws at most three dots, centred as a group on cx. Three dots of diameter 5 have a step of 8
// and sit at cx - 8, cx and cx + 8.
void write_event_dots(std::string& body, const Scene& scene, float cx, float cy, float diameter,
                      const std::vector<CalendarMark>& marks) {
  if (marks.empty()) return;
  const std::size_t n = std::min<std::size_t>(marks.size(), 3);
  const float step = diameter + 3;
  const float first = cx - static_cast<float>(n - 1) * step / 2;
  for (std::size_t i = 0; i < n; ++i) {
    // A colour that is not a hex colour falls back to the default colour of the event's kind.
    write_circle(body, first + static_cast<float>(i) * step, cy, diameter / 2,
                 mark_draw_colour(scene, marks[i].colour, marks[i].kind));
  }
}

void write_month_grid(std::string& body, const Scene& scene, float x, float y, int year, int month,
                      const GridMetrics& m) {
  const float c = m.width / 7;
  const TextStyle header = block_style(scene.text_colour, kInterFamily, m.compact ? 9 : 10.5f, 500,
                                       m.compact ? 0.06f : 0.14f);
  for (int k = 0; k < 7; ++k) {
    const std::string label =
        ascii_upper(weekday_label(static_cast<int>(scene.week_start_day) + k));
    write_text_element(body, x + (static_cast<float>(k) + 0.5f) * c, y + header.size / 2,
                       m.compact ? label.substr(0, 1) : label, TextAnchor::Middle, header,
                       scene.muted_opacity);
  }
  // Cells count from the grid's first column, not from day 1. With offset 2 the 10th has index 9
  // and cell 11, which is column 4 of row 1.
  const int offset = first_column(year, month, scene.week_start_day);
  const auto days = days_of_month(year, month);
  for (std::size_t i = 0; i < days.size(); ++i) {
    const int cell = offset + static_cast<int>(i);
    const float cx = x + (static_cast<float>(cell % 7) + 0.5f) * c;
    const float t = y + m.header_height + static_cast<float>(cell / 7) * m.row_height;
    const float cy = t + m.row_height / 2;
    const DayCellFlags flags = day_cell_flags(days[i], scene.today, scene, scene.marks);
    const std::string number = fmt::format("{}", days[i].day());
    if (flags.today) {
      // The glow is written first, and 6 lower, so that the disc covers its middle. The layer
      // receiving the body must define the glow filter.
      if (scene.today_glow) {
        svg_detail::open_circle(body, cx, cy + 6, m.today_size / 2);
        svg_detail::attr(body, "fill", scene.accent);
        body += " fill-opacity=\"0.42\" filter=\"url(#glow)\"/>";
      }
      write_circle(body, cx, cy, m.today_size / 2, scene.accent);
      write_text_element(body, cx, cy, number, TextAnchor::Middle,
                         block_style("#1b0d03", kInterFamily, m.number_size, 600), 1);
    } else {
      // The order of the cases matters: a focus day keeps full opacity even when past or on a
      // weekend, and a past weekend day gets the faint value, not the muted one.
      float opacity = 1;
      if (flags.has_focus) {
        // Half of the 1.5 stroke falls outside the path; taking 0.75 off the radius makes the ring
        // as large as the today disc.
        write_stroked_circle(body, cx, cy, m.today_size / 2 - 0.75f, scene.accent, 1.5f);
      } else if (flags.past) {
        opacity = flags.weekend ? scene.faint_opacity : scene.dim_opacity;
      } else if (flags.weekend) {
        opacity = scene.muted_opacity;
      }
      write_text_element(body, cx, cy, number, TextAnchor::Middle,
                         block_style(scene.text_colour, kInterFamily, m.number_size, 500), opacity);
    }
    // Written after the disc because the two overlap: in the large grid the disc ends 44 below the
    // row's top and the dots span 39.5 to 44.5.
    write_event_dots(body, scene, cx, t + m.row_height - m.dot_offset - m.dot_size / 2, m.dot_size,
                     flags.marks);
  }
}

// 74.5 is the 52 above the grid plus its 22.5 header; six rows give 362.5.
float month_block_height(int rows) { return 48 * static_cast<float>(rows) + 74.5f; }

void write_month_block(ComposedLayers& layers, const Scene& scene, float x, float y, float width,
                       int year, int month) {
  std::string& body = layers.layer2_svg;
  write_text_element(body, x, y + 15, month_name(month), TextAnchor::Start,
                     block_style(scene.text_colour, kSoraFamily, 30, 600, -0.012f), 1);
  std::string right = fmt::format("{}", year);
  if (scene.week_numbers && scene.today.year() == year && scene.today.month() == month) {
    right = fmt::format("{} · W{}", year, scene.today.iso_week());
  }
  write_text_element(body, x + width, y + 20.4f, right, TextAnchor::End,
                     block_style(scene.text_colour, kMonoFamily, 14, 400, 0.06f),
                     scene.soft_opacity);
  write_month_grid(body, scene, x, y + 52, year, month, month_grid_metrics(width));
}

float countdown_height(int rows, bool with_focus, float number_size) {
  const float grid = 26 * static_cast<float>(rows) + 42;
  return std::max(grid, with_focus ? 0.9f * number_size + 67.25f : 0.0f);
}

void write_countdown_block(ComposedLayers& layers, const Scene& scene, const FontContext* fonts,
                           float x, float y, float width, float gap, int year, int month,
                           const std::optional<UpcomingItem>& focus, float number_size,
                           float right_edge) {
  std::string& body = layers.layer2_svg;
  // The same heights as in countdown_height; the shorter part is centred against the taller. Five
  // rows give g = 172 and a number size of 100 gives k = 157.25, so the focus part starts 7.375
  // lower.
  const float g = 26 * static_cast<float>(week_rows(year, month, scene.week_start_day)) + 42;
  const float k = focus ? 0.9f * number_size + 67.25f : 0.0f;
  const float m = std::max(g, k);
  const float a = y + (m - g) / 2;
  write_text_element(body, x, a + 7.5f, month_name(month), TextAnchor::Start,
                     block_style(scene.text_colour, kSoraFamily, 15, 600), 1);
  write_text_element(body, x + width, a + 8.5f, fmt::format("{}", year), TextAnchor::End,
                     block_style(scene.text_colour, kMonoFamily, 12, 400), scene.soft_opacity);
  write_month_grid(body, scene, x, a + 26, year, month, small_grid_metrics(width));
  if (!focus) return;

  const float fx = x + width + gap;
  const float c = y + (m - k) / 2;
  const std::int64_t d = days_between(scene.today, focus->date);
  const std::string& number_colour = scene.look_colours[2] ? *scene.look_colours[2] : scene.accent;
  // A date already past shows 0. The wording below tests the unclamped d, so 0 reads DAYS LEFT.
  write_text_element(body, fx, c + 0.45f * number_size,
                     fmt::format("{}", std::max<std::int64_t>(d, 0)), TextAnchor::Start,
                     block_style(number_colour, kSoraFamily, number_size, 600, -0.035f), 1);
  const float below = c + 0.9f * number_size;
  write_text_element(body, fx, below + 13.25f, d == 1 ? "DAY LEFT" : "DAYS LEFT", TextAnchor::Start,
                     block_style(scene.text_colour, kInterFamily, 10.5f, 500, 0.14f),
                     scene.soft_opacity);
  const TextStyle title_style = block_style(scene.text_colour, kInterFamily, 15, 600);
  // The style that is measured must be the one drawn, or the cut would not match the text on the
  // picture.
  write_text_element(
      body, fx, below + 40.9f,
      fit_text_to_width(fonts, truncate_chars(focus->title, 22), title_style, right_edge - fx),
      TextAnchor::Start, title_style, 1);
  const std::string date = fmt::format("{} {} {}", weekday_label(focus->date.weekday()),
                                       focus->date.day(), short_month_name(focus->date.month()));
  write_text_element(body, fx, below + 61.25f, date, TextAnchor::Start,
                     block_style(scene.text_colour, kMonoFamily, 12, 400), scene.soft_opacity);
}

}  // namespace vt
