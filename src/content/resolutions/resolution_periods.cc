/*
 * Maps dates to periods and lines to the periods they belong to. A period is identified by its
 * kind and first day, so two dates share one when period_start gives the same result for both.
 * Stored line starts are first read as text and then fitted to the current week-start setting, and
 * the lines of a period are chosen by comparing that start.
 */
#include "content/resolutions/resolution_periods.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/unicode.h"
#include "model/enums.h"

namespace vt {

std::string_view period_name(Period kind) { return enum_name(kind); }

std::optional<Period> parse_period_name(std::string_view text) {
  return enum_from_name<Period>(trim_white_space(text));
}

int week_start_day(WeekStart week_start) {
  switch (week_start) {
    case WeekStart::Sat:
      return 6;
    case WeekStart::Mon:
      return 1;
    case WeekStart::Sun:
      break;
  }
  return 0;
}

std::size_t period_line_limit(Period kind) { return kind == Period::Week ? 7 : 5; }

std::optional<CivilDate> read_date_text(std::string_view text) {
  return parse_civil_date(trim_white_space(text));
}

CivilDate period_start(Period kind, CivilDate date, WeekStart week_start) {
  switch (kind) {
    case Period::Year:
      return date.first_of_year();
    case Period::Month:
      return date.first_of_month();
    case Period::Week:
      break;
  }
  // Adding 7 keeps the remainder from going negative: for a Sunday with weeks from Monday, (0 - 1
  // + 7) % 7 goes back 6 days.
  int back = (date.weekday() - week_start_day(week_start) + 7) % 7;
  return date.add_days(-back);
}

CivilDate next_period_start(Period kind, CivilDate date) {
  switch (kind) {
    case Period::Year:
      return date.first_of_year().add_years(1);
    case Period::Month:
      return date.first_of_month().add_months(1);
    case Period::Week:
      break;
  }
  // Years and months are taken back to their first day above, but a week is not, so the date
  // passed for a week must already be its start.
  return date.add_days(7);
}

CivilDate period_last_day(Period kind, CivilDate start) {
  return next_period_start(kind, start).add_days(-1);
}

// Weeks that start on Saturday or Sunday take the number of the Monday inside them: Sunday
// 2025-03-02 moves to 3 March and gives week 10, though the Sunday itself is in ISO week 9.
int iso_week_of_period(CivilDate date) {
  int to_monday = (8 - date.weekday()) % 7;  // Monday 0, Tuesday 6, ..., Sunday 1
  return date.add_days(to_monday).iso_week();
}

std::string period_label(Period kind, CivilDate start) {
  switch (kind) {
    case Period::Year:
      return fmt::format("{}", start.year());
    case Period::Month:
      return std::string(month_name(start.month()));
    case Period::Week:
      break;
  }
  return fmt::format("Week {}", iso_week_of_period(start));
}

CivilDate stored_period_start(Period kind, CivilDate stored, WeekStart week_start) {
  // Going three days ahead before rounding down finds the nearest start: a stored Sunday
  // 2025-03-02 under weeks from Monday gives 3 March, where rounding down alone would give 24
  // February.
  if (kind == Period::Week) return period_start(kind, stored.add_days(3), week_start);
  return period_start(kind, stored, week_start);
}

std::optional<CivilDate> resolution_period_start(const Resolution& line, WeekStart week_start) {
  std::optional<CivilDate> stored = read_date_text(line.start);
  if (!stored) return std::nullopt;
  return stored_period_start(line.period, *stored, week_start);
}

LinePeriod resolution_period(const Resolution& line, WeekStart week_start, CivilDate today) {
  return {line.period, resolution_period_start(line, week_start).value_or(today)};
}

std::vector<Resolution> resolutions_in_period(const std::vector<Resolution>& lines, Period kind,
                                              CivilDate start, WeekStart week_start) {
  std::vector<Resolution> out;
  for (const Resolution& line : lines) {
    if (line.period != kind) continue;
    // The given start must be a true period start. An empty optional equals no date, so a line
    // with an unreadable start is in no period.
    if (resolution_period_start(line, week_start) == start) out.push_back(line);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Resolution& a, const Resolution& b) { return a.order < b.order; });
  return out;
}

}  // namespace vt
