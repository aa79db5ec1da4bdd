// Date helpers and day flags shared by the month grid, the strip and the terminal calendar.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/civil_date.h"
#include "content/events.h"
#include "render/scene.h"

namespace vt {

// "Jan".."Dec" (month 1..12) and "Sun".."Sat" (weekday 0..6).
std::string_view short_month_name(int month);
std::string_view weekday_label(int weekday);

// The first day of the month after (year, month); December is followed by January.
CivilDate next_month_first(int year, int month);

std::vector<CivilDate> days_of_month(int year, int month);
// Column of the month's first day when the week begins on week_start_day.
int first_column(int year, int month, std::uint32_t week_start_day);
int week_rows(int year, int month, std::uint32_t week_start_day);
std::string relative_day_label(std::int64_t days);

struct DayCellFlags {
  std::vector<CalendarMark> marks;
  bool past = false;
  bool today = false;
  bool weekend = false;
  bool has_focus = false;
};
DayCellFlags day_cell_flags(const CivilDate& date, const CivilDate& today, const Scene& scene,
                            const CalendarMarks& marks);

// The first n items that are not the focus event, in order.
std::vector<UpcomingItem> non_focus_upcoming(const std::vector<UpcomingItem>& items, std::size_t n);

}  // namespace vt
