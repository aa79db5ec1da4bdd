/*
 * Time is converted here between 100-ns ticks, Unix seconds and calendar fields. A clock supplies
 * now_ticks, unix_seconds scales that down, and to_local turns seconds into fields, through the
 * system's time zone by default or by a fixed offset in FixedClock. Divisions that may meet times
 * before 1970 round down, so the remainders stay non-negative.
 */
#include "base/clock.h"

#include <ctime>

namespace vt {
namespace {

// Integer division rounds towards zero, so a negative inexact quotient is lowered by one: -1 over
// 86400 gives -1, not 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

LocalDateTime from_tm(const std::tm& t) {
  LocalDateTime d;
  d.year = t.tm_year + 1900;
  d.month = t.tm_mon + 1;
  d.day = t.tm_mday;
  d.hour = t.tm_hour;
  d.minute = t.tm_min;
  d.second = t.tm_sec;
  d.weekday = t.tm_wday;
  d.yday = t.tm_yday;
  return d;
}

}  // namespace

// Howard Hinnant's civil-date algorithms.
std::int64_t days_from_civil(int year, int month, int day) {
  // Years are counted from March, which puts the leap day last; January 2024 belongs to year 2023
  // here.
  std::int64_t y = year - (month <= 2 ? 1 : 0);
  std::int64_t era = floor_div(y, 400);
  std::int64_t yoe = y - era * 400;
  std::int64_t mp = (month + 9) % 12;
  // Days before the month, counted from March as 0: April has mp 1, and (153 + 2) / 5 is 31.
  std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years always have 146097 days. For 1970-01-01, era 4 and doe 135080 add up to 719468, so
  // the result is 0.
  return era * 146097 + doe - 719468;
}

void civil_from_days(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  std::int64_t era = floor_div(z, 146097);
  std::int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. On the era's last day, 146096, this leaves
  // 145999 and year 399; undivided leap days would give 400.
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = yoe + era * 400;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // Months 10 and 11 of the March-based year are January and February, which belong to the next
  // calendar year.
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2 ? 1 : 0));
}

std::int64_t Clock::unix_seconds() const { return floor_div(now_ticks() - kTicksTo1970, 10000000); }

LocalDateTime Clock::to_local(std::int64_t unix_seconds) const {
  std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  // Fills a local struct, so threads do not share a result buffer as they would with localtime.
  localtime_r(&t, &tm);
  return from_tm(tm);
}

std::int64_t SystemClock::now_ticks() const {
  std::timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 + kTicksTo1970;
}

const Clock& system_clock() {
  // Never destroyed: threads that are still running while the process exits (the worker, a
  // logging thread) keep using it.
  static const SystemClock* const clock = new SystemClock;
  return *clock;
}

FixedClock FixedClock::at_local(int year, int month, int day, int hour, int minute, int second,
                                int utc_offset_minutes) {
  // The local time is first counted as if it were UTC, then the offset is taken off: 12:00 at an
  // offset of 60 minutes is 11:00 UTC.
  std::int64_t local_s =
      days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  return FixedClock((local_s - utc_offset_minutes * 60LL) * 1000, utc_offset_minutes);
}

LocalDateTime FixedClock::to_local(std::int64_t unix_seconds) const {
  std::int64_t s = unix_seconds + offset_minutes_ * 60LL;
  // Rounding down keeps rem within 0 to 86399 before 1970 as well, so the hour, minute and second
  // are never negative.
  std::int64_t days = floor_div(s, 86400);
  std::int64_t rem = s - days * 86400;
  LocalDateTime d;
  civil_from_days(days, d.year, d.month, d.day);
  d.hour = static_cast<int>(rem / 3600);
  d.minute = static_cast<int>(rem / 60 % 60);
  d.second = static_cast<int>(rem % 60);
  // The 11 is Thursday's 4 plus 7, which keeps the sum positive when days % 7 is as low as -6.
  d.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  d.yday = static_cast<int>(days - days_from_civil(d.year, 1, 1));
  return d;
}

}  // namespace vt
