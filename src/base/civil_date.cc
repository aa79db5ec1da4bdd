/*
 * A date is held as one signed count of days from 1970-01-01, which makes comparing and adding
 * days plain integer work. Year, month and day are worked out afresh on each call through
 * civil_from_days, and days_from_civil turns changed fields back into a count. ISO weeks are found
 * by moving to the week's Thursday and asking that date. Text is read digit by digit and then
 * checked as a calendar day by from_ymd.
 */
#include "base/civil_date.h"

#include <fmt/format.h>

#include <array>

namespace vt {

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month indexes the table unchecked, so callers must pass 1 to 12.
int days_in_month(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap_year(year)) return 29;
  return kDays[static_cast<std::size_t>(month - 1)];
}

CivilDate CivilDate::from_days(std::int64_t days_since_1970) { return CivilDate(days_since_1970); }

std::optional<CivilDate> CivilDate::from_ymd(int year, int month, int day) {
  // The month range is tested first because days_in_month may only be called with a valid month.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return std::nullopt;
  return CivilDate(days_from_civil(year, month, day));
}

CivilDate CivilDate::today(const Clock& clock) { return of_local(clock.local_now()); }

// Unlike from_ymd this does not check the fields; they must already name a real day.
CivilDate CivilDate::of_local(const LocalDateTime& t) {
  return CivilDate(days_from_civil(t.year, t.month, t.day));
}

int CivilDate::year() const {
  int y, m, d;
  civil_from_days(days_, y, m, d);
  return y;
}

int CivilDate::month() const {
  int y, m, d;
  civil_from_days(days_, y, m, d);
  return m;
}

int CivilDate::day() const {
  int y, m, d;
  civil_from_days(days_, y, m, d);
  return d;
}

int CivilDate::weekday() const {
  // 1970-01-01 was a Thursday (4).
  std::int64_t w = (days_ + 4) % 7;
  // The remainder takes the sign of the dividend, so days before 1970 need the shift: day -5 gives
  // -1, which becomes 6, a Saturday.
  return static_cast<int>(w < 0 ? w + 7 : w);
}

int CivilDate::day_of_year() const {
  return static_cast<int>(days_ - days_from_civil(year(), 1, 1)) + 1;
}

CivilDate CivilDate::add_months(std::int64_t n) const {
  int y, m, d;
  civil_from_days(days_, y, m, d);
  // Months are numbered through from January of year 0. For 2024-01-31 plus one month the index is
  // 24289, giving year 2024 and month 2, and the day is cut from 31 to 29.
  std::int64_t index = static_cast<std::int64_t>(y) * 12 + (m - 1) + n;
  // Rounds down for negative indexes too: -1 gives year -1 and month 12, where plain division
  // would give year 0 and month 0.
  std::int64_t ny = index >= 0 ? index / 12 : -((-index + 11) / 12);
  int nm = static_cast<int>(index - ny * 12) + 1;
  int year = static_cast<int>(ny);
  int last = days_in_month(year, nm);
  // Because the day is cut here, steps do not add up: January 31 plus one month twice ends on
  // March 29 in 2024, plus two months at once on March 31.
  return CivilDate(days_from_civil(year, nm, d > last ? last : d));
}

CivilDate CivilDate::first_of_month() const {
  int y, m, d;
  civil_from_days(days_, y, m, d);
  return CivilDate(days_from_civil(y, m, 1));
}

CivilDate CivilDate::first_of_year() const { return CivilDate(days_from_civil(year(), 1, 1)); }

namespace {

// The Thursday of the date's Monday-to-Sunday week decides both the ISO year and the week.
CivilDate iso_thursday(const CivilDate& date) {
  // Renumbers the week so Monday is 0 and Thursday 3. Friday 2021-01-01 gives 4 and moves back one
  // day to 2020-12-31, day 366, hence week 53 of 2020.
  int from_monday = (date.weekday() + 6) % 7;
  return date.add_days(3 - from_monday);
}

}  // namespace

int CivilDate::iso_week() const { return (iso_thursday(*this).day_of_year() - 1) / 7 + 1; }

int CivilDate::iso_week_year() const { return iso_thursday(*this).year(); }

std::string CivilDate::to_string() const {
  int y, m, d;
  civil_from_days(days_, y, m, d);
  // The sign is written apart so the padding still gives four digits, as in -0005. Widening first
  // keeps the negation from overflowing for the smallest int.
  if (y < 0) return fmt::format("-{:04}-{:02}-{:02}", -static_cast<std::int64_t>(y), m, d);
  return fmt::format("{:04}-{:02}-{:02}", y, m, d);
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads 1 to max_digits digits at pos; none when there is no digit.
std::optional<int> read_number(std::string_view text, std::size_t& pos, std::size_t min_digits,
                               std::size_t max_digits) {
  std::size_t begin = pos;
  int value = 0;
  // The digit limit, at most 4 here, also keeps the value from overflowing.
  while (pos < text.size() && pos - begin < max_digits && is_digit(text[pos])) {
    value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  if (pos - begin < min_digits) return std::nullopt;
  return value;
}

}  // namespace

std::optional<CivilDate> parse_civil_date(std::string_view text) {
  std::size_t pos = 0;
  auto year = read_number(text, pos, 4, 4);
  // A fifth year digit fails here, since reading stops after four and the next character is not a
  // hyphen.
  if (!year || pos >= text.size() || text[pos] != '-') return std::nullopt;
  ++pos;
  auto month = read_number(text, pos, 1, 2);
  if (!month || pos >= text.size() || text[pos] != '-') return std::nullopt;
  ++pos;
  auto day = read_number(text, pos, 1, 2);
  if (!day || pos != text.size()) return std::nullopt;
  return CivilDate::from_ymd(*year, *month, *day);
}

std::string_view month_name(int month) {
  static constexpr std::array<std::string_view, 12> kNames = {
      "January", "February", "March",     "April",   "May",      "June",
      "July",    "August",   "September", "October", "November", "December"};
  // Out-of-range months give an empty view; the others point at static text that stays valid.
  if (month < 1 || month > 12) return {};
  return kNames[static_cast<std::size_t>(month - 1)];
}

}  // namespace vt
