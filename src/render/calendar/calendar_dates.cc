/*
 * Works out the month layout that the calendar views share: which days a month has, the column its
 * first day falls in and how many week rows it fills. Weekdays count from 0 for Sunday, and
 * week_start_day shifts the columns. Nothing is stored; day_cell_flags combines the scene's
 * settings with the marks of one date.
 */
#include "render/calendar/calendar_dates.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace vt {
namespace {

constexpr std::array<std::string_view, 7> kWeekdayLabels = {"Sun", "Mon", "Tue", "Wed",
                                                            "Thu", "Fri", "Sat"};

// Dereferences the result unchecked, so month must be 1..12; the month functions below inherit
// this.
CivilDate first_day(int year, int month) { return *CivilDate::from_ymd(year, month, 1); }

}  // namespace

std::string_view short_month_name(int month) { return month_name(month).substr(0, 3); }
// The double modulo also accepts negative numbers: -1 becomes 6, "Sat".
std::string_view weekday_label(int weekday) { return kWeekdayLabels[((weekday % 7) + 7) % 7]; }

CivilDate next_month_first(int year, int month) { return first_day(year, month).add_months(1); }

std::vector<CivilDate> days_of_month(int year, int month) {
  const CivilDate first = first_day(year, month);
  std::vector<CivilDate> out;
  const int n = days_in_month(year, month);
  out.reserve(static_cast<std::size_t>(n));
  for (int d = 0; d < n; ++d) out.push_back(first.add_days(d));
  return out;
}

int first_column(int year, int month, std::uint32_t week_start_day) {
  const int first = first_day(year, month).weekday();
  // For a month beginning on Sunday (0) in a week from Monday (1): (0 - 1 + 7) % 7 = 6, the last
  // column.
  return (first - static_cast<int>(week_start_day % 7) + 7) % 7;
}

int week_rows(int year, int month, std::uint32_t week_start_day) {
  // Adding 6 rounds up: 6 empty cells and 31 days give 43 / 7 = 6 rows, while 28 days from column
  // 0 give 4.
  return (first_column(year, month, week_start_day) + days_in_month(year, month) + 6) / 7;
}

std::string relative_day_label(std::int64_t days) {
  if (days == 0) return "today";
  if (days == 1) return "tomorrow";
  return fmt::format("in {} days", days);
}

DayCellFlags day_cell_flags(const CivilDate& date, const CivilDate& today, const Scene& scene,
                            const CalendarMarks& marks) {
  DayCellFlags flags;
  if (auto it = marks.find(date); it != marks.end()) flags.marks = it->second;
  // Stays false when the scene does not dim past days, so it is not a plain date comparison.
  flags.past = date < today && scene.dim_past;
  flags.today = date == today;
  const auto weekday = static_cast<std::uint32_t>(date.weekday());
  flags.weekend = std::find(scene.weekend_days.begin(), scene.weekend_days.end(), weekday) !=
                  scene.weekend_days.end();
  flags.has_focus = std::any_of(flags.marks.begin(), flags.marks.end(),
                                [](const CalendarMark& m) { return m.focus; });
  return flags;
}

std::vector<UpcomingItem> non_focus_upcoming(const std::vector<UpcomingItem>& items,
                                             std::size_t n) {
  std::vector<UpcomingItem> out;
  for (const auto& item : items) {
    if (out.size() >= n) break;
    if (!item.focus) out.push_back(item);
  }
  return out;
}

}  // namespace vt
