// Calendar dates without a time of day (proleptic Gregorian), their "%Y-%m-%d" text and the one
// strict reader of that text.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"

namespace vt {

bool is_leap_year(int year);
// Days in a month (1..12) of a year: 28 to 31.
int days_in_month(int year, int month);

class CivilDate {
 public:
  // 1970-01-01.
  constexpr CivilDate() = default;

  static CivilDate from_days(std::int64_t days_since_1970);
  // None unless the three fields name a real calendar day.
  static std::optional<CivilDate> from_ymd(int year, int month, int day);
  // The local date of the clock's current time.
  static CivilDate today(const Clock& clock);
  static CivilDate of_local(const LocalDateTime& t);

  std::int64_t days() const { return days_; }
  int year() const;
  int month() const;        // 1..12
  int day() const;          // 1..31
  int weekday() const;      // 0 (Sunday) to 6 (Saturday)
  int day_of_year() const;  // 1..366

  CivilDate add_days(std::int64_t n) const { return from_days(days_ + n); }
  // n months later (or earlier); a day past the end of the target month becomes its last day.
  CivilDate add_months(std::int64_t n) const;
  CivilDate add_years(std::int64_t n) const { return add_months(n * 12); }
  CivilDate first_of_month() const;
  CivilDate first_of_year() const;

  // ISO 8601 week number (1..53) and the year that week belongs to.
  int iso_week() const;
  int iso_week_year() const;

  // "%Y-%m-%d": the year with at least four digits, month and day with two.
  std::string to_string() const;

  friend constexpr auto operator<=>(const CivilDate&, const CivilDate&) = default;
  friend constexpr bool operator==(const CivilDate&, const CivilDate&) = default;

 private:
  explicit constexpr CivilDate(std::int64_t d) : days_(d) {}
  std::int64_t days_ = 0;
};

// Days from a to b (b minus a).
inline std::int64_t days_between(CivilDate a, CivilDate b) { return b.days() - a.days(); }

// Reads "%Y-%m-%d" strictly: exactly four year digits, one or two month and day digits, the two
// hyphens, nothing before or after (callers trim first where their text may carry blanks), and
// a real calendar date. Anything else gives none.
std::optional<CivilDate> parse_civil_date(std::string_view text);

// The full English month name of 1..12 ("January".."December"), as "%B" writes it.
std::string_view month_name(int month);

}  // namespace vt
