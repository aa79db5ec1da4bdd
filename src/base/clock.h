// The one source of time. Every caller takes a `const Clock&`, so tests can fix the time.
#pragma once

#include <cstdint>

namespace vt {

// Local civil date and time; weekday runs 0 (Sunday) to 6 (Saturday).
struct LocalDateTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 4;
  int yday = 0;  // 0..365

  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// 100-ns ticks between 1601-01-01 and 1970-01-01 (the Windows file-time epoch).
inline constexpr std::int64_t kTicksTo1970 = 116444736000000000LL;

class Clock {
 public:
  virtual ~Clock() = default;

  // Wall time in 100-ns ticks since 1601-01-01 UTC.
  virtual std::int64_t now_ticks() const = 0;
  // Local date and time of a Unix time in seconds.
  virtual LocalDateTime to_local(std::int64_t unix_seconds) const;

  std::int64_t unix_nanos() const { return (now_ticks() - kTicksTo1970) * 100; }
  std::int64_t unix_ms() const { return (now_ticks() - kTicksTo1970) / 10000; }
  std::int64_t unix_seconds() const;
  LocalDateTime local_now() const { return to_local(unix_seconds()); }
};

// The system's clock and time zone (localtime_r).
class SystemClock final : public Clock {
 public:
  std::int64_t now_ticks() const override;
};
const Clock& system_clock();

// A clock fixed at a given instant, with local time at a fixed offset from UTC.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(std::int64_t unix_ms = 0, int utc_offset_minutes = 0)
      : unix_ms_(unix_ms), offset_minutes_(utc_offset_minutes) {}

  // The instant whose local time (at this clock's offset) is the given one.
  static FixedClock at_local(int year, int month, int day, int hour = 12, int minute = 0,
                             int second = 0, int utc_offset_minutes = 0);

  std::int64_t now_ticks() const override { return unix_ms_ * 10000 + kTicksTo1970; }
  LocalDateTime to_local(std::int64_t unix_seconds) const override;

  void advance_ms(std::int64_t ms) { unix_ms_ += ms; }

 private:
  std::int64_t unix_ms_;
  int offset_minutes_;
};

// Days since 1970-01-01 of a civil date (proleptic Gregorian), and back.
std::int64_t days_from_civil(int year, int month, int day);
void civil_from_days(std::int64_t days, int& year, int& month, int& day);

}  // namespace vt
