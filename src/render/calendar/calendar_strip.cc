/*
 * Writes one month as a single row: the month name and year at the left, then one equal cell per
 * day. The cell width follows from the number of days, and fitted_cell_sizes derives from it one
 * number size and one disc radius for the whole row. Each day is then drawn from its flags, with
 * today's disc, a focus ring or a dimmed number, and its event dots beneath.
 */
#include "render/calendar/calendar_strip.h"

#include <fmt/format.h>

#include <algorithm>

#include "render/calendar/calendar_dates.h"
#include "render/calendar/month_block.h"
#include "render/layout/block_style.h"

namespace vt {
namespace {

// Both rows are filled by position, so the values must keep the order of the fields in
// StripRowMetrics.
constexpr StripRowMetrics kFullRow{70, 172, 23, 12.5f, 6, 19, 19, 5, 20, 16};
constexpr StripRowMetrics kCompactRow{33, 104, 15, 11, 4, 12.5f, 12, 3.5f, 4, 11};

struct CellSizes {
  float number_size;
  float disc_radius;
};

// With a cell of 30, a widest number of 22 and a disc radius of 19, today's disc is crowded (19 +
// 11 + 3 = 33). The room is 30 - 5 = 25, so the numbers keep their size and the radius becomes 30
// - 11 - 3 = 16. With a cell of 24 the room is 19: the numbers shrink to that width, and both
// limits on the radius meet at 11.5.
CellSizes fitted_cell_sizes(const FontContext& fonts, const StripRowMetrics& m, float cell,
                            const std::vector<CivilDate>& days, bool holds_today) {
  std::vector<std::string> numbers;
  for (const auto& d : days) numbers.push_back(fmt::format("{}", d.day()));
  float widest = 0;
  for (float w :
       measure_texts(fonts, numbers, block_style("#fff", kInterFamily, m.number_size, 600))) {
    widest = std::max(widest, w);
  }
  constexpr float kGap = 3;      // the least space between two neighbouring numbers
  constexpr float kDiscRim = 2;  // how far today's disc reaches past its own number
  // Today's solid disc keeps the same space from its neighbours' numbers; where the full disc
  // does not fit, the numbers shrink until a smaller disc still holds its number.
  const bool disc_crowded = holds_today && m.disc_radius + widest / 2 + kGap > cell;
  const float room = disc_crowded ? cell - kGap - kDiscRim : cell - kGap;
  float size = m.number_size;
  if (widest > room && widest > 0) {
    // A cell narrower than the gaps gives size 0 and not a negative one.
    const float shrink = std::max(room, 0.0f) / widest;
    size *= shrink;
    widest *= shrink;
  }
  // A focus ring is thin, so it may come closer to the neighbours than the disc does.
  const float clearance = holds_today ? kGap : 1.5f;
  const float radius =
      std::max(std::min(m.disc_radius, cell - widest / 2 - clearance), widest / 2 + kDiscRim);
  return {size, radius};
}

}  // namespace

const StripRowMetrics& strip_row_metrics(bool compact) { return compact ? kCompactRow : kFullRow; }

void write_calendar_strip(std::string& body, const Scene& scene, const FontContext& fonts, float x,
                          float y, float width, int year, int month, bool compact) {
  const StripRowMetrics& m = strip_row_metrics(compact);
  // Centres the name and year together in the row height; the name's line counts as 1.1 times its
  // size, so its middle is at 0.55.
  const float d = y + (m.row_height - (m.name_gap + 1.1f * m.month_size + m.year_size)) / 2;
  write_text_element(body, x, d + 0.55f * m.month_size, month_name(month), TextAnchor::Start,
                     block_style("#fff", kSoraFamily, m.month_size, 600, -0.01f), 1);
  std::string year_text = fmt::format("{}", year);
  if (!compact && scene.week_numbers) {
    // The week is that of today, whichever month the strip shows.
    year_text = fmt::format("{} · W{}", year, scene.today.iso_week());
  }
  write_text_element(body, x, d + m.name_gap + 1.1f * m.month_size + m.year_size / 2, year_text,
                     TextAnchor::Start, block_style("#fff", kMonoFamily, m.year_size, 400, 0.05f),
                     0.68f);

  const auto days = days_of_month(year, month);
  // The month always fills the width: 868 left for the days gives cells of 28 for 31 days and 31
  // for 28 days.
  const float q = (width - m.label_width) / static_cast<float>(days.size());
  const float left = x + m.label_width;
  const bool holds_today = scene.today.year() == year && scene.today.month() == month;
  const CellSizes sizes = fitted_cell_sizes(fonts, m, q, days, holds_today);
  for (std::size_t i = 0; i < days.size(); ++i) {
    const float fi = static_cast<float>(i);
    const float cx = left + (fi + 0.5f) * q;
    const int weekday = days[i].weekday();
    // A thin line at the cell's left edge marks each new week, except before the first day, where
    // no earlier week precedes it.
    if (i > 0 && static_cast<std::uint32_t>(weekday) == scene.week_start_day % 7) {
      write_rect(body, left + fi * q, y + m.separator_top, 1,
                 m.row_height - m.separator_top - m.separator_gap, 0, "rgba(255,255,255,0.2)");
    }
    if (!compact) {
      write_text_element(body, cx, y + 5, weekday_label(weekday).substr(0, 1), TextAnchor::Middle,
                         block_style("#fff", kInterFamily, 10, 500, 0.1f), 0.46f);
    }
    // Uses the unfitted radius, so the numbers stay at the same height when the disc shrinks. The
    // 19 leaves room for the weekday letter.
    const float ny = (compact ? y : y + 19) + m.disc_radius;
    const DayCellFlags flags = day_cell_flags(days[i], scene.today, scene, scene.marks);
    const std::string number = fmt::format("{}", days[i].day());
    // The first match wins: today hides a focus ring, and a focus day keeps full opacity even when
    // it is past or on a weekend.
    if (flags.today) {
      write_circle(body, cx, ny, sizes.disc_radius, scene.accent);
      write_text_element(body, cx, ny, number, TextAnchor::Middle,
                         block_style("#1b0d03", kInterFamily, sizes.number_size, 600), 1);
    } else {
      float opacity = compact ? 0.82f : 1.0f;
      if (flags.has_focus) {
        // Half of the 1.5 stroke is taken off the radius, so the ring's outer edge ends where the
        // fitted disc would.
        write_stroked_circle(body, cx, ny, sizes.disc_radius - 0.75f, scene.accent, 1.5f);
        opacity = 1;
      } else if (flags.past) {
        opacity = compact ? std::min(flags.weekend ? scene.faint_opacity : scene.dim_opacity, 0.42f)
                          : 0.42f;
      } else if (flags.weekend) {
        opacity = scene.muted_opacity;
      }
      write_text_element(body, cx, ny, number, TextAnchor::Middle,
                         block_style(scene.text_colour, kInterFamily, sizes.number_size, 500),
                         opacity);
    }
    write_event_dots(body, scene, cx, y + m.row_height - 2 - m.dot_size / 2, m.dot_size,
                     flags.marks);
  }
}

}  // namespace vt
