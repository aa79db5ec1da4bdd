/*
 * Writes a month as monospaced SVG text: a centred title, a row of weekday names and the days in
 * right-aligned columns. The sizes come from one of two fixed sets, and every position is a
 * multiple of their line and column values. Each day then takes one of three looks: today, marked,
 * or plain.
 */
#include "render/calendar/terminal_calendar.h"

#include <fmt/format.h>

#include "render/calendar/calendar_dates.h"
#include "render/layout/block_style.h"
#include "render/layout/look_colours.h"

namespace vt {
namespace {

// The values depend on each other: a column is three characters wide (3 x 10.8 = 32.4, 3 x 8.1 =
// 24.3) and the width is seven columns. Change them together.
constexpr TerminalCalendarMetrics kFull{18, 29.16f, 32.4f, 226.8f, 10.8f, 1, 1, 0};
constexpr TerminalCalendarMetrics kCompact{13.5f, 20.925f, 24.3f, 170.1f, 8.1f, 0.72f, 0.86f, 5};

}  // namespace

const TerminalCalendarMetrics& terminal_calendar_metrics(bool compact) {
  return compact ? kCompact : kFull;
}

float write_terminal_calendar(std::string& body, const Scene& scene, float x, float y, int year,
                              int month, bool compact) {
  const TerminalCalendarMetrics& m = terminal_calendar_metrics(compact);
  y += m.top_offset;
  write_text_element(body, x + m.width / 2, y + m.line / 2,
                     fmt::format("{} {}", month_name(month), year), TextAnchor::Middle,
                     block_style("#fff", kMonoSemiBoldFamily, m.font_size, 600), m.title_opacity);
  for (int k = 0; k < 7; ++k) {
    const std::string_view label =
        weekday_label(static_cast<int>(scene.week_start_day) + k).substr(0, 2);
    write_text_element(body, x + static_cast<float>(k + 1) * m.column, y + 1.5f * m.line + 2, label,
                       TextAnchor::End, block_style("#fff", kMonoFamily, m.font_size, 400), 0.46f);
  }
  const int offset = first_column(year, month, scene.week_start_day);
  const auto days = days_of_month(year, month);
  for (std::size_t i = 0; i < days.size(); ++i) {
    const int cell = offset + static_cast<int>(i);
    // The right edge of the day's column, since numbers are anchored at their end. Cell 11 is in
    // column 4, so in full size u = x + 5 x 32.4 = x + 162.
    const float u = x + static_cast<float>(cell % 7 + 1) * m.column;
    const float v = y + m.line + 2 + (static_cast<float>(cell / 7) + 1.5f) * m.line;
    const std::string number = fmt::format("{}", days[i].day());
    const float digits_width = static_cast<float>(number.size()) * m.char_width;
    const DayCellFlags flags = day_cell_flags(days[i], scene.today, scene, scene.marks);
    if (flags.today) {
      const float w = digits_width + 8;
      // The box reaches 4 past the digits on both sides: for "10" in full size, from u - 25.6 to u
      // + 4.
      write_rect(body, u - w + 4, v - 0.62f * m.font_size, w, 1.24f * m.font_size, 4, scene.accent);
      write_text_element(body, u, v, number, TextAnchor::End,
                         block_style("#170b02", kMonoSemiBoldFamily, m.font_size, 600), 1);
    } else if (!flags.marks.empty()) {
      // A colour that is not a hex colour falls back to the default colour of the event's kind.
      const std::string colour = checked_event_colour(flags.marks.front().colour, flags.marks.front().kind);
      // Only the first mark gives its colour, to both the number and the underline. Today is
      // handled before this case, so a mark on today does not show here.
      write_text_element(body, u, v, number, TextAnchor::End,
                         block_style(colour, kMonoSemiBoldFamily, m.font_size, 600), 1);
      write_rect(body, u - digits_width, v + m.font_size / 2 + 2, digits_width, 2, 0, colour);
    } else {
      const bool dimmed = days[i] < scene.today && scene.dim_past;
      const float opacity = dimmed ? 0.36f : flags.weekend ? 0.52f : m.base_opacity;
      // Both reduced opacities lie below either base opacity (1 and 0.72), so days at the base
      // value alone get the #d6dde8 ink.
      const bool white = opacity < m.base_opacity || opacity == 0.52f;
      write_text_element(body, u, v, number, TextAnchor::End,
                         block_style(white ? "#fff" : "#d6dde8", kMonoFamily, m.font_size, 400),
                         opacity);
    }
  }
  return m.width;
}

}  // namespace vt
