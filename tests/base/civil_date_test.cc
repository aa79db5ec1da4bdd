/*
 * Pins down the calendar date type: its fields, its arithmetic, ISO weeks, and its text form in
 * both directions. Most tests are tables of a date and the wanted result, built with a small
 * helper that takes known good days. Edge cases gather around leap years, month ends and year
 * ends, where a simple day count or month step goes wrong. The round trip test links the formatter
 * to the parser over thousands of dates.
 */
#include "base/civil_date.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vt {
namespace {

// Dereferences the result without a check, so pass only days that exist. Tests for bad days call
// from_ymd directly.
CivilDate ymd(int y, int m, int d) { return *CivilDate::from_ymd(y, m, d); }

TEST(CivilDateTest, FieldsAndWeekday) {
  CivilDate d = ymd(2025, 3, 5);
  EXPECT_EQ(d.year(), 2025);
  EXPECT_EQ(d.month(), 3);
  EXPECT_EQ(d.day(), 5);
  // Weekdays count from Sunday as 0. The day of the year counts from 1: 31 + 28 + 5 = 64 for 5
  // March.
  EXPECT_EQ(d.weekday(), 3);  // Wednesday
  EXPECT_EQ(d.day_of_year(), 64);
  EXPECT_EQ(CivilDate().to_string(), "1970-01-01");
  EXPECT_EQ(CivilDate().weekday(), 4);
  EXPECT_EQ(ymd(1969, 12, 28).weekday(), 0);  // before 1970 too
  EXPECT_EQ(ymd(2024, 12, 31).day_of_year(), 366);
}

TEST(CivilDateTest, FromYmdRejectsDaysThatDoNotExist) {
  EXPECT_TRUE(CivilDate::from_ymd(2024, 2, 29));
  EXPECT_FALSE(CivilDate::from_ymd(2025, 2, 29));
  // A century year is a leap year only when 400 divides it, so 1900 has no 29 February and 2000
  // has one.
  EXPECT_FALSE(CivilDate::from_ymd(1900, 2, 29));
  EXPECT_TRUE(CivilDate::from_ymd(2000, 2, 29));
  EXPECT_FALSE(CivilDate::from_ymd(2025, 4, 31));
  EXPECT_FALSE(CivilDate::from_ymd(2025, 13, 1));
  EXPECT_FALSE(CivilDate::from_ymd(2025, 0, 1));
  EXPECT_FALSE(CivilDate::from_ymd(2025, 1, 0));
}

TEST(CivilDateTest, AddDaysAndMonths) {
  EXPECT_EQ(ymd(2024, 12, 31).add_days(1), ymd(2025, 1, 1));
  EXPECT_EQ(ymd(2025, 3, 1).add_days(-1), ymd(2025, 2, 28));
  struct Case {
    CivilDate from;
    int months;
    CivilDate want;
  };
  // A day that the target month lacks becomes that month's last day. The months are added in one
  // step: 31 January plus 2 is 31 March, not 28 March by way of February. Going back 13 months
  // from March 2025 lands in February 2024, where 31 becomes 29.
  const Case cases[] = {
      {ymd(2025, 1, 31), 1, ymd(2025, 2, 28)},   {ymd(2025, 1, 31), 2, ymd(2025, 3, 31)},
      {ymd(2024, 1, 31), 1, ymd(2024, 2, 29)},   {ymd(2025, 12, 15), 1, ymd(2026, 1, 15)},
      {ymd(2025, 1, 15), -1, ymd(2024, 12, 15)}, {ymd(2025, 3, 31), -13, ymd(2024, 2, 29)},
      {ymd(2024, 2, 29), 12, ymd(2025, 2, 28)},  {ymd(2024, 2, 29), 48, ymd(2028, 2, 29)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.from.add_months(c.months), c.want) << c.from.to_string() << " + " << c.months;
  }
  EXPECT_EQ(ymd(2024, 2, 29).add_years(1), ymd(2025, 2, 28));
  EXPECT_EQ(ymd(2025, 3, 5).first_of_month(), ymd(2025, 3, 1));
  EXPECT_EQ(ymd(2025, 3, 5).first_of_year(), ymd(2025, 1, 1));
  EXPECT_EQ(days_between(ymd(2025, 1, 1), ymd(2026, 1, 1)), 365);
}

TEST(CivilDateTest, IsoWeeks) {
  struct Case {
    CivilDate date;
    int week;
    int year;
  };
  // An ISO week belongs to the year that holds its Thursday. Monday 2024-12-30 has its Thursday on
  // 2025-01-02, so it is week 1 of 2025; Sunday 2021-01-03 has its Thursday on 2020-12-31, so it
  // is week 53 of 2020.
  const Case cases[] = {
      {ymd(2024, 12, 30), 1, 2025},  {ymd(2024, 12, 29), 52, 2024}, {ymd(2025, 1, 1), 1, 2025},
      {ymd(2020, 12, 28), 53, 2020}, {ymd(2021, 1, 3), 53, 2020},   {ymd(2021, 1, 4), 1, 2021},
      {ymd(2025, 3, 3), 10, 2025},   {ymd(2026, 12, 31), 53, 2026},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.date.iso_week(), c.week) << c.date.to_string();
    EXPECT_EQ(c.date.iso_week_year(), c.year) << c.date.to_string();
  }
}

TEST(CivilDateTest, FormatPadsEveryField) {
  EXPECT_EQ(ymd(2025, 3, 5).to_string(), "2025-03-05");
  EXPECT_EQ(ymd(987, 12, 31).to_string(), "0987-12-31");
  // The sign stands before the four padded digits and does not use up one of them.
  EXPECT_EQ(ymd(-1, 1, 1).to_string(), "-0001-01-01");
}

TEST(CivilDateTest, ParserIsStrict) {
  struct Case {
    std::string text;
    std::optional<CivilDate> want;
  };
  // The year needs exactly four digits, while month and day may have one or two. Nothing may
  // surround the date, not even a space, and the day must exist.
  const Case cases[] = {
      {"2025-03-05", ymd(2025, 3, 5)},
      {"2025-3-5", ymd(2025, 3, 5)},
      {"2024-02-29", ymd(2024, 2, 29)},
      {"0001-01-01", ymd(1, 1, 1)},
      {"2025-02-29", std::nullopt},
      {"2025-02-30", std::nullopt},
      {"2025-13-01", std::nullopt},
      {"2025-00-10", std::nullopt},
      {"2025-01-00", std::nullopt},
      {"25-03-05", std::nullopt},
      {"02025-03-05", std::nullopt},
      {"2025-003-05", std::nullopt},
      {"2025-03-005", std::nullopt},
      {" 2025-03-05", std::nullopt},
      {"2025-03-05 ", std::nullopt},
      {"2025-03-05T00:00", std::nullopt},
      {"2025/03/05", std::nullopt},
      {"01/06/2025", std::nullopt},
      {"+025-03-05", std::nullopt},
      {"2025--3-05", std::nullopt},
      {"2025-03-", std::nullopt},
      {"2025-03", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_civil_date(c.text), c.want) << '"' << c.text << '"';
}

TEST(CivilDateTest, TextRoundTrips) {
  // The range runs from about year 53 to year 9909, so each year fits the four digits the parser
  // asks for. The step of 541 days is no multiple of 7, so the weekdays vary.
  for (std::int64_t d = -700000; d < 2900000; d += 541) {
    CivilDate date = CivilDate::from_days(d);
    EXPECT_EQ(parse_civil_date(date.to_string()), date) << date.to_string();
  }
}

TEST(CivilDateTest, TodayComesFromTheClock) {
  // With an offset of -300 minutes this moment is already 04:59 on 6 March in UTC, so a date taken
  // from UTC would fail.
  FixedClock clock = FixedClock::at_local(2025, 3, 5, 23, 59, 0, -300);
  EXPECT_EQ(CivilDate::today(clock), ymd(2025, 3, 5));
}

TEST(CivilDateTest, MonthNames) {
  EXPECT_EQ(month_name(1), "January");
  EXPECT_EQ(month_name(3), "March");
  EXPECT_EQ(month_name(12), "December");
  EXPECT_EQ(month_name(13), "");
}

}  // namespace
}  // namespace vt
