/*
 * Checks that a clock's views of one moment agree in milliseconds, seconds, ticks and local
 * fields, and that day counts convert both ways. A fixed clock gives exact values, while the
 * system clock is tested only for plausible ones and for use during process exit.
 */
#include "base/clock.h"

#include <gtest/gtest.h>

#include <atomic>

#include "exit_race.h"

namespace vt {
namespace {

TEST(ClockTest, FixedClockUnitsAgree) {
  FixedClock c(1741176000123);  // 2025-03-05 12:00:00.123 UTC
  EXPECT_EQ(c.unix_ms(), 1741176000123);
  EXPECT_EQ(c.unix_seconds(), 1741176000);
  EXPECT_EQ(c.now_ticks(), 1741176000123LL * 10000 + kTicksTo1970);
  LocalDateTime d = c.local_now();
  // The last two fields are the weekday from Sunday as 0 and the day of the year from 0, so 5
  // March is 63 here.
  EXPECT_EQ(d, (LocalDateTime{2025, 3, 5, 12, 0, 0, 3, 63}));
}

TEST(ClockTest, AtLocalHonoursTheOffset) {
  auto c = FixedClock::at_local(2024, 12, 31, 23, 30, 0, 120);
  // 23:30 local time at 120 minutes ahead of UTC is 21:30 UTC.
  EXPECT_EQ(c.unix_seconds(), days_from_civil(2024, 12, 31) * 86400 + 21 * 3600 + 30 * 60);
  EXPECT_EQ(c.local_now(), (LocalDateTime{2024, 12, 31, 23, 30, 0, 2, 365}));
}

TEST(ClockTest, CivilDaysRoundTrip) {
  for (std::int64_t d = -800000; d < 800000; d += 997) {
    int y, m, day;
    civil_from_days(d, y, m, day);
    EXPECT_EQ(days_from_civil(y, m, day), d);
  }
  EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
  EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
}

TEST(ClockTest, SystemClockIsNearNow) {
  const Clock& c = system_clock();
  EXPECT_GT(c.unix_seconds(), 1700000000);
  LocalDateTime d = c.local_now();
  EXPECT_GE(d.year, 2023);
}

// The worker may still read the clock while the process exits and its statics are destroyed.
TEST(ClockTest, SystemClockOutlivesTheExit) {
  // Being static, the sink needs no capture in the lambda. The run time grows from 2 to 6 ms over
  // the rounds, which moves the moment of exit.
  static std::atomic<std::int64_t> sink{0};
  for (int round = 0; round < 5; ++round) {
    EXPECT_TRUE(testdata::child_exits_cleanly_while_running(
        [] { sink += system_clock().unix_ms() + system_clock().local_now().second; }, 2 + round))
        << "round " << round;
  }
}

}  // namespace
}  // namespace vt
