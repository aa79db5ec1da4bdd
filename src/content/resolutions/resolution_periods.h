// The calendar rules under resolution lines: which period of a kind holds a date, which period a
// stored line belongs to, and the lines of one period.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/civil_date.h"
#include "model/enum_types.h"
#include "model/resolution.h"

namespace vt {

inline constexpr Period kAllPeriods[] = {Period::Year, Period::Month, Period::Week};

// "year", "month" or "week".
std::string_view period_name(Period kind);
// The exact name after trimming white space at both ends; none otherwise.
std::optional<Period> parse_period_name(std::string_view text);

// The year, month or week member of a block of per-kind flags (`Show`, `Remind`).
template <class Flags>
bool period_flag(const Flags& flags, Period kind) {
  switch (kind) {
    case Period::Year:
      return flags.year;
    case Period::Month:
      return flags.month;
    case Period::Week:
      break;
  }
  return flags.week;
}

// Sunday 0 .. Saturday 6.
int week_start_day(WeekStart week_start);

// The most lines one period of the kind may hold: 7 for a week, 5 for a month or a year.
std::size_t period_line_limit(Period kind);

// A date text trimmed of white space and read as "%Y-%m-%d".
std::optional<CivilDate> read_date_text(std::string_view text);

CivilDate period_start(Period kind, CivilDate date, WeekStart week_start);
CivilDate next_period_start(Period kind, CivilDate date);
CivilDate period_last_day(Period kind, CivilDate start);
// The ISO week of the first Monday on or after the date.
int iso_week_of_period(CivilDate date);
// The year number, the full month name, or "Week {}" with the ISO week.
std::string period_label(Period kind, CivilDate start);

// The start of the period a stored date names: a week goes to the week-start day nearest the
// date, so a start stored under another week start keeps naming its own week.
CivilDate stored_period_start(Period kind, CivilDate stored, WeekStart week_start);

// The start of the line's period; a week line goes to the week-start day nearest its stored
// start. None when the start text does not read as a date.
std::optional<CivilDate> resolution_period_start(const Resolution& line, WeekStart week_start);

struct LinePeriod {
  Period kind = Period::Week;
  CivilDate start;

  friend bool operator==(const LinePeriod&, const LinePeriod&) = default;
};
// The line's kind and period start; a line whose start does not read is placed at today itself.
LinePeriod resolution_period(const Resolution& line, WeekStart week_start, CivilDate today);

// Copies of the lines of one period, by `order`, equal orders in store order.
std::vector<Resolution> resolutions_in_period(const std::vector<Resolution>& lines, Period kind,
                                              CivilDate start, WeekStart week_start);

}  // namespace vt
