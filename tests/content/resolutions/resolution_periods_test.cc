/*
 * Checks the date arithmetic under the resolutions code: where a week, month or year begins and
 * ends, which period a stored line belongs to, and how periods are named. Two roundings are in
 * play and must not be mixed: period_start goes back to the latest week-start day, while
 * resolution_period_start moves a week line to the nearest one. Grouping lines with
 * resolutions_in_period follows the second. The cases use fixed dates and pass today in, so no
 * clock is involved.
 */
#include "content/resolutions/resolution_periods.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resolution_fixtures.h"

namespace vt {
namespace {

using testing::date;
using testing::line;

TEST(ResolutionPeriodsTest, PeriodStartForEachWeekStart) {
  struct Case {
    Period kind;
    const char* day;
    WeekStart week_start;
    const char* want;
  };
  // 2025-03-02 is a Sunday. A day that is itself the week start keeps its date; others go back, as
  // that Sunday does to 2025-02-24 with a Monday start. A week may begin in the old year:
  // Wednesday 2025-01-01 goes to 2024-12-29.
  const Case cases[] = {
      {Period::Week, "2025-03-02", WeekStart::Sun, "2025-03-02"},
      {Period::Week, "2025-03-02", WeekStart::Mon, "2025-02-24"},
      {Period::Week, "2025-03-02", WeekStart::Sat, "2025-03-01"},
      {Period::Week, "2025-03-01", WeekStart::Sun, "2025-02-23"},
      {Period::Week, "2025-03-01", WeekStart::Mon, "2025-02-24"},
      {Period::Week, "2025-03-01", WeekStart::Sat, "2025-03-01"},
      {Period::Week, "2025-03-03", WeekStart::Mon, "2025-03-03"},
      {Period::Week, "2025-01-01", WeekStart::Sun, "2024-12-29"},
      {Period::Month, "2025-03-31", WeekStart::Sun, "2025-03-01"},
      {Period::Year, "2025-12-31", WeekStart::Mon, "2025-01-01"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(period_start(c.kind, date(c.day), c.week_start), date(c.want))
        << c.day << " week start " << static_cast<int>(c.week_start);
  }
}

// A stored week line goes to the week-start day nearest its start: up to three days after a
// week-start day it stays in that week, from four days on it counts for the next one.
TEST(ResolutionPeriodsTest, WeekLinesAlignToTheNearestWeekStart) {
  struct Case {
    const char* stored;
    WeekStart week_start;
    const char* want;
  };
  // Wednesday 2025-03-05 shows both directions: it lies three days after a Sunday and goes back,
  // but four days after Saturday 2025-03-01, so it goes forward to 2025-03-08. Rounding to the
  // nearest day keeps a line close to its date when it is read under another week start: Sunday
  // 2025-03-02 moves one day to Monday 2025-03-03.
  const Case cases[] = {
      {"2025-03-05", WeekStart::Sun, "2025-03-02"}, {"2025-03-05", WeekStart::Mon, "2025-03-03"},
      {"2025-03-05", WeekStart::Sat, "2025-03-08"}, {"2025-03-06", WeekStart::Sun, "2025-03-09"},
      {"2025-03-02", WeekStart::Mon, "2025-03-03"}, {"2025-03-02", WeekStart::Sat, "2025-03-01"},
      {"2025-03-02", WeekStart::Sun, "2025-03-02"},
  };
  for (const Case& c : cases) {
    Resolution r = line({.id = "w", .period = Period::Week, .start = c.stored});
    EXPECT_EQ(resolution_period_start(r, c.week_start), date(c.want)) << c.stored;
  }
  // Every offset from three days before a Sunday to four days after it, for a Sunday week.
  const CivilDate sunday = date("2025-03-02");
  // The two ends leave the week: offset -4 is Wednesday 2025-02-26, three days into the week
  // before, and 4 is Thursday 2025-03-06, three days short of the next Sunday.
  for (int offset = -4; offset <= 4; ++offset) {
    Resolution r = line({.id = "w", .start = sunday.add_days(offset).to_string()});
    CivilDate want = offset < -3 ? sunday.add_days(-7) : offset > 3 ? sunday.add_days(7) : sunday;
    EXPECT_EQ(resolution_period_start(r, WeekStart::Sun), want) << "offset " << offset;
  }
  // Month and year lines take the plain period start of their stored date.
  Resolution month = line({.id = "m", .period = Period::Month, .start = " 2025-03-29 "});
  EXPECT_EQ(resolution_period_start(month, WeekStart::Sun), date("2025-03-01"));
}

TEST(ResolutionPeriodsTest, LinesWithoutAReadableStartBelongNowhere) {
  const CivilDate today = date("2025-03-05");
  // 2025-02-30 has the right shape but is no calendar day, so reading a start has to check the
  // date and not just its format.
  for (const char* start : {"", "2025-13-01", "2025-02-30", "someday"}) {
    Resolution r = line({.id = "x", .period = Period::Month, .start = start});
    EXPECT_FALSE(resolution_period_start(r, WeekStart::Sun)) << start;
    // The fallback is today itself, not the start of today's month. Grouping does not use it: the
    // line stays out of March although today lies in March.
    EXPECT_EQ(resolution_period(r, WeekStart::Sun, today), (LinePeriod{Period::Month, today}));
    EXPECT_TRUE(
        resolutions_in_period({r}, Period::Month, date("2025-03-01"), WeekStart::Sun).empty());
  }
  Resolution good = line({.id = "g", .period = Period::Week, .start = "2025-03-04"});
  EXPECT_EQ(resolution_period(good, WeekStart::Sun, today),
            (LinePeriod{Period::Week, date("2025-03-02")}));
}

TEST(ResolutionPeriodsTest, NextPeriodAndLastDay) {
  EXPECT_EQ(next_period_start(Period::Month, date("2024-12-15")), date("2025-01-01"));
  EXPECT_EQ(next_period_start(Period::Month, date("2025-01-31")), date("2025-02-01"));
  EXPECT_EQ(next_period_start(Period::Year, date("2024-07-04")), date("2025-01-01"));
  // A week is stepped by seven days from the day given, with no alignment, so a Wednesday gives
  // the next Wednesday. To get a week's start, pass a week's start; month and year find the first
  // day themselves.
  EXPECT_EQ(next_period_start(Period::Week, date("2025-03-05")), date("2025-03-12"));
  EXPECT_EQ(period_last_day(Period::Month, date("2024-02-01")), date("2024-02-29"));
  EXPECT_EQ(period_last_day(Period::Month, date("2025-02-01")), date("2025-02-28"));
  EXPECT_EQ(period_last_day(Period::Year, date("2024-01-01")), date("2024-12-31"));
  EXPECT_EQ(period_last_day(Period::Week, date("2025-03-02")), date("2025-03-08"));
}

// Looking to the Monday makes the number agree for weeks that start on Saturday, Sunday or Monday:
// 2025-03-01, 02 and 03 give 10, while Tuesday 2025-03-04 looks to 2025-03-10 and gives 11. Sunday
// 2024-12-29 looks to 2024-12-30, which is in ISO week 1 of 2025.
TEST(ResolutionPeriodsTest, IsoWeeksAndLabels) {
  struct Case {
    const char* day;
    int week;
  };
  // The week of the first Monday on or after the day.
  const Case cases[] = {
      {"2024-12-29", 1},  {"2024-12-30", 1},  {"2020-12-27", 53}, {"2020-12-28", 53},
      {"2025-03-01", 10}, {"2025-03-02", 10}, {"2025-03-03", 10}, {"2025-03-04", 11},
  };
  for (const Case& c : cases) EXPECT_EQ(iso_week_of_period(date(c.day)), c.week) << c.day;
  EXPECT_EQ(period_label(Period::Week, date("2024-12-29")), "Week 1");
  EXPECT_EQ(period_label(Period::Week, date("2020-12-27")), "Week 53");
  EXPECT_EQ(period_label(Period::Month, date("2025-03-01")), "March");
  EXPECT_EQ(period_label(Period::Month, date("2025-12-01")), "December");
  EXPECT_EQ(period_label(Period::Year, date("2025-01-01")), "2025");
}

TEST(ResolutionPeriodsTest, PeriodNames) {
  // Names are trimmed but must otherwise match exactly, in lower case and singular. The bad names
  // below give no value rather than a default.
  EXPECT_EQ(parse_period_name(" week "), Period::Week);
  EXPECT_EQ(parse_period_name("month"), Period::Month);
  EXPECT_EQ(parse_period_name("year"), Period::Year);
  for (const char* bad : {"Week", "weeks", "", "YEAR"}) EXPECT_FALSE(parse_period_name(bad)) << bad;
  EXPECT_EQ(period_name(Period::Month), "month");
}

TEST(ResolutionPeriodsTest, LinesOfAPeriodByOrderThenStoreOrder) {
  // In the Sunday week of 2025-03-02, d joins from Friday 2025-02-28, two days before the start,
  // and next-week, four days after it, drops out. a and c share order 2, so the sort must be
  // stable to keep a first.
  std::vector<Resolution> lines = {
      line({.id = "a", .start = "2025-03-02", .order = 2}),
      line({.id = "other-kind", .period = Period::Month, .start = "2025-03-02", .order = 0}),
      line({.id = "b", .start = "2025-03-04", .order = 0}),
      line({.id = "next-week", .start = "2025-03-06", .order = 0}),
      line({.id = "c", .start = "2025-03-02", .order = 2}),
      line({.id = "d", .start = "2025-02-28", .order = 1}),
  };
  std::vector<std::string> ids;
  for (const Resolution& r :
       resolutions_in_period(lines, Period::Week, date("2025-03-02"), WeekStart::Sun)) {
    ids.push_back(r.id);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"b", "d", "a", "c"}));
}

}  // namespace
}  // namespace vt
