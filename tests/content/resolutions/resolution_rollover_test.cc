/*
 * Checks what happens when a period ends: roll_resolution_periods copies lines into the new year,
 * month or week, and check_resolution_reminders decides whether to announce it. Both compare the
 * current period starts with marks kept in the store, resolutions_turned for copying and
 * resolutions_reminded for announcing, then bring the marks up to date, so a repeated call finds
 * nothing to do. Copies are appended behind the stored lines and get ids built from the clock and
 * the line count. The store helpers set a mark one period back, so a single call triggers the
 * turn.
 */
#include "content/resolutions/resolution_rollover.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/resolutions/resolution_ids.h"
#include "content/resolutions/resolution_reminders.h"
#include "resolution_fixtures.h"

namespace vt {
namespace {

using testing::date;
using testing::line;

// The ids contain this time, and kMs repeats it as text. The two have to change together or the
// expected ids no longer match.
const FixedClock kClock(1672531200000);  // 2023-01-01 00:00 UTC
const std::string kMs = "1672531200000";

TEST(ResolutionRolloverTest, FirstRunRecordsTheCurrentStarts) {
  Store s;
  s.resolutions = {line({.id = "old", .start = "2020-01-05", .repeat = true})};
  const std::vector<Resolution> before = s.resolutions;
  // With no marks there is no known last period to copy from, so the run just records the starts
  // and returns true because the store changed. The repeating line from 2020 is not brought
  // forward.
  EXPECT_TRUE(roll_resolution_periods(s, date("2025-03-05"), WeekStart::Sun, true, kClock));
  EXPECT_EQ(s.resolutions, before);
  EXPECT_EQ(s.resolutions_turned,
            (std::map<std::string, std::string>{
                {"year", "2025-01-01"}, {"month", "2025-03-01"}, {"week", "2025-03-02"}}));
  // False means that nothing changed. 2025-03-08 is the Saturday that ends the week of 2025-03-02,
  // so the marks still hold.
  EXPECT_FALSE(roll_resolution_periods(s, date("2025-03-05"), WeekStart::Sun, true, kClock));
  EXPECT_FALSE(roll_resolution_periods(s, date("2025-03-08"), WeekStart::Sun, true, kClock));
}

// 2023-01-01 is a Sunday: a new year, month and week begin together.
Store ended_periods() {
  Store s;
  // Each mark names the period that was current at the last run, and hence the source of the
  // copies.
  s.resolutions_turned = {{"year", "2022-01-01"}, {"month", "2022-12-01"}, {"week", "2022-12-25"}};
  const std::pair<Period, const char*> periods[] = {
      {Period::Year, "2022-01-01"}, {Period::Month, "2022-12-01"}, {Period::Week, "2022-12-25"}};
  for (auto [kind, start] : periods) {
    // The enum value picks a letter that keeps the ids of the three kinds apart, so it has to stay
    // within these three letters.
    std::string k(1, "ymw"[static_cast<int>(kind)]);
    // Listed out of order: the copies follow `order`, not the store.
    s.resolutions.push_back(line(
        {.id = k + "C", .period = kind, .start = start, .title = "C", .done = true, .order = 2}));
    // B is open, so carry-over applies to it, and its count of 2 out of 4 has to survive the move.
    s.resolutions.push_back(line({.id = k + "B",
                                  .period = kind,
                                  .start = start,
                                  .title = "B",
                                  .target = 4,
                                  .count = 2,
                                  .order = 1}));
    // A is finished and also repeats: its copy must drop the count of 3 and the done flag but keep
    // target, repeat and poster.
    s.resolutions.push_back(line({.id = k + "A",
                                  .period = kind,
                                  .start = start,
                                  .title = "A",
                                  .target = 5,
                                  .count = 3,
                                  .done = true,
                                  .repeat = true,
                                  .poster = true,
                                  .order = 0}));
  }
  return s;
}

// Builds the line that a turn should append. For A, count and done stay at their defaults, as a
// repeated line starts afresh; another title gets B's values. n is the number that ends the id,
// and order is the place in the new period.
Resolution copy_of(Period kind, const std::string& title, std::uint32_t n, std::uint32_t order) {
  Resolution r;
  r.id = "res-" + kMs + "-" + std::to_string(n);
  r.period = kind;
  r.start = "2023-01-01";
  r.title = title;
  if (title == "A") {
    r.target = 5;
    r.repeat = true;
    r.poster = true;
  } else {
    r.target = 4;
    r.count = 2;
  }
  r.order = order;
  return r;
}

TEST(ResolutionRolloverTest, CarryMatrix) {
  struct Case {
    bool carry_over;
    std::vector<Resolution> copies;
  };
  // ended_periods stores nine lines, so the first copy gets number 9 and each further copy one
  // more, in the order year, month, week. Without carry-over the B copies drop out and the week's
  // A moves from 12 to 11.
  const Case cases[] = {
      // Repeat lines come back at count 0, done or not; open lines move on with their count, but
      // only for months and weeks and only with carry-over; done plain lines stay behind.
      {true,
       {copy_of(Period::Year, "A", 9, 0), copy_of(Period::Month, "A", 10, 0),
        copy_of(Period::Month, "B", 11, 1), copy_of(Period::Week, "A", 12, 0),
        copy_of(Period::Week, "B", 13, 1)}},
      {false,
       {copy_of(Period::Year, "A", 9, 0), copy_of(Period::Month, "A", 10, 0),
        copy_of(Period::Week, "A", 11, 0)}},
  };
  for (const Case& c : cases) {
    Store s = ended_periods();
    // The ended lines must stay in the store unchanged with the copies behind them; a turn adds
    // lines and does not move or delete old ones.
    std::vector<Resolution> want = s.resolutions;
    want.insert(want.end(), c.copies.begin(), c.copies.end());
    EXPECT_TRUE(
        roll_resolution_periods(s, date("2023-01-01"), WeekStart::Sun, c.carry_over, kClock));
    EXPECT_EQ(s.resolutions, want) << "carry_over " << c.carry_over;
    EXPECT_EQ(s.resolutions_turned,
              (std::map<std::string, std::string>{
                  {"year", "2023-01-01"}, {"month", "2023-01-01"}, {"week", "2023-01-01"}}));
    // The marks moved in the first run, so a second one on the same day must not copy the lines
    // again.
    EXPECT_FALSE(
        roll_resolution_periods(s, date("2023-01-01"), WeekStart::Sun, c.carry_over, kClock));
  }
}

// This week's lines come first and last week's after them, so copies begin at the sum of both
// sizes. A start given by the caller is overwritten, and repeat is set so that last week's lines
// qualify for copying, done or not. The year and month marks are already current for March 2025,
// which leaves just the week to turn.
Store last_week_and_this(std::vector<Resolution> this_week, std::vector<Resolution> last_week) {
  Store s;
  s.resolutions_turned = {{"year", "2025-01-01"}, {"month", "2025-03-01"}, {"week", "2025-03-02"}};
  for (Resolution& r : this_week) {
    r.start = "2025-03-09";
    s.resolutions.push_back(std::move(r));
  }
  for (Resolution& r : last_week) {
    r.start = "2025-03-02";
    r.repeat = true;
    s.resolutions.push_back(std::move(r));
  }
  return s;
}

// Relies on copies being appended: from must be the number of lines held before the turn. If
// nothing was added, the list is empty.
std::vector<std::string> new_titles(const Store& s, std::size_t from) {
  std::vector<std::string> titles;
  for (std::size_t i = from; i < s.resolutions.size(); ++i)
    titles.push_back(s.resolutions[i].title);
  return titles;
}

TEST(ResolutionRolloverTest, TitlesAlreadyThereAreNotCopied) {
  // Titles are compared without outer spaces and without regard to case, also beyond ASCII, as the
  // accented pair shows. A copy just made counts too: c goes in first, at order 2, and its title
  // then blocks d at order 3.
  Store s = last_week_and_this(
      {line({.id = "t", .title = " run"}), line({.id = "u", .title = "\u00e9t\u00e9", .order = 3})},
      {line({.id = "a", .title = "Run "}), line({.id = "b", .title = "\u00c9T\u00c9", .order = 1}),
       line({.id = "c", .title = "read", .order = 2}),
       line({.id = "d", .title = " READ", .order = 3})});
  // This is a Monday, one day after the week began. The turn does not depend on being run on the
  // first day.
  EXPECT_TRUE(roll_resolution_periods(s, date("2025-03-10"), WeekStart::Sun, true, kClock));
  EXPECT_EQ(new_titles(s, 6), std::vector<std::string>{"read"});
  // The copy goes behind the highest order present, 3 + 1 = 4. Using the number of lines instead
  // would give 2 and place it before u.
  EXPECT_EQ(s.resolutions.back().order, 4u);
}

TEST(ResolutionRolloverTest, CopiesStopAtTheLimit) {
  std::vector<Resolution> six;
  for (int i = 0; i < 6; ++i) {
    six.push_back(line({.id = "n" + std::to_string(i), .order = static_cast<std::uint32_t>(i)}));
  }
  // With six lines in the week and a limit of seven, one place is free. It goes to the lowest
  // order, y with 1, although z comes first in the store.
  Store s = last_week_and_this(six, {line({.id = "z", .order = 5}), line({.id = "y", .order = 1}),
                                     line({.id = "x", .order = 9})});
  EXPECT_TRUE(roll_resolution_periods(s, date("2025-03-09"), WeekStart::Sun, true, kClock));
  // Nine lines were there before, six plus three. No title is set, so the expected text relies on
  // line() using the id as the title.
  EXPECT_EQ(new_titles(s, 9), std::vector<std::string>{"y"});
  EXPECT_EQ(s.resolutions.back().order, 6u);
}

// The limit counts lines, not distinct titles: a week already holding seven lines, two of them
// with one title, is full, and so is one holding more than seven.
TEST(ResolutionRolloverTest, AFullWeekWithRepeatedTitlesTakesNoCopy) {
  // Counting distinct titles would find six in the first case and let the new line in. In the
  // second the week is already over the limit, so the free places must not be worked out as 7 - 9
  // in an unsigned type.
  for (int held : {7, 9}) {
    std::vector<Resolution> lines;
    for (int i = 0; i < held; ++i) {
      lines.push_back(line({.id = "n" + std::to_string(i), .title = i == 1 ? "n0" : ""}));
    }
    Store s = last_week_and_this(lines, {line({.id = "fresh"})});
    // The result is true although nothing is copied, because the week mark still moves.
    EXPECT_TRUE(roll_resolution_periods(s, date("2025-03-09"), WeekStart::Sun, true, kClock));
    EXPECT_EQ(s.resolutions.size(), static_cast<std::size_t>(held + 1)) << held;
  }
}

TEST(ResolutionRolloverTest, LinesComeFromThePeriodOfTheMark) {
  Store s;
  s.resolutions_turned = {
      {"year", "2025-01-01"}, {"month", " 2024-12-15 "}, {"week", "2025-03-02"}};
  // The mark is trimmed and taken to the start of its month, December 2024. The months between are
  // not caught up: jan and feb stay where they are, although February is the month just ended, and
  // dec goes straight to March.
  s.resolutions = {line({.id = "dec", .period = Period::Month, .start = "2024-12-01"}),
                   line({.id = "jan", .period = Period::Month, .start = "2025-01-01"}),
                   line({.id = "feb", .period = Period::Month, .start = "2025-02-01"})};
  EXPECT_TRUE(roll_resolution_periods(s, date("2025-03-05"), WeekStart::Sun, true, kClock));
  EXPECT_EQ(new_titles(s, 3), std::vector<std::string>{"dec"});
  EXPECT_EQ(s.resolutions.back().start, "2025-03-01");
  EXPECT_EQ(s.resolutions_turned["month"], "2025-03-01");
}

TEST(ResolutionRolloverTest, MarksThatDoNotReadOrLieAhead) {
  Store s;
  // An unreadable mark is treated like a missing one: the current start is recorded and the 2024
  // line is not copied, although it repeats. That rewrite is why the call returns true. The month
  // mark ahead of today keeps its value, so reaching May later finds it already turned.
  s.resolutions_turned = {{"year", "soon"}, {"month", "2025-05-01"}, {"week", "2025-03-02"}};
  s.resolutions = {
      line({.id = "y", .period = Period::Year, .start = "2024-01-01", .repeat = true})};
  EXPECT_TRUE(roll_resolution_periods(s, date("2025-03-05"), WeekStart::Sun, true, kClock));
  EXPECT_EQ(s.resolutions.size(), 1u);
  EXPECT_EQ(s.resolutions_turned, (std::map<std::string, std::string>{
                                      {"year", "2025-01-01"},
                                      {"month", "2025-05-01"},  // the clock went back: wait
                                      {"week", "2025-03-02"}}));
}

TEST(ResolutionRolloverTest, WeekMarksAlignLikeWeekLines) {
  // Marked on a Sunday, read with a Monday week start: the week of Monday 2025-03-03.
  Store s;
  s.resolutions_turned = {{"year", "2025-01-01"}, {"month", "2025-03-01"}, {"week", "2025-03-02"}};
  s.resolutions = {line({.id = "w", .start = "2025-03-02", .repeat = true})};
  // 2025-03-09 is the Sunday that ends the Monday week of 2025-03-03, so nothing turns yet.
  // Rounding the mark down to Monday 2025-02-24 instead would make this call turn the week too
  // soon.
  EXPECT_FALSE(roll_resolution_periods(s, date("2025-03-09"), WeekStart::Mon, true, kClock));
  EXPECT_TRUE(roll_resolution_periods(s, date("2025-03-10"), WeekStart::Mon, true, kClock));
  // The source line is stored on 2025-03-02 as well, so it must align by the same rule as the
  // mark, or it would not be found in the ended week.
  EXPECT_EQ(s.resolutions.back().start, "2025-03-10");
}

TEST(ResolutionIdsTest, IdsSkipOnesInUse) {
  std::vector<Resolution> lines = {line({.id = "a"}), line({.id = "res-" + kMs + "-4"}),
                                   line({.id = "c"}), line({.id = "d"})};
  // The number starts at the count of lines and goes up past ids in use: four lines give 4, which
  // is taken, so 5. With three lines, 3 is free at once.
  EXPECT_EQ(new_resolution_id(lines, kClock), "res-" + kMs + "-5");
  lines.pop_back();
  EXPECT_EQ(new_resolution_id(lines, kClock), "res-" + kMs + "-3");
}

TEST(ResolutionRemindersTest, ReminderTable) {
  const std::map<std::string, std::string> last_week = {
      {"year", "2025-01-01"}, {"month", "2025-03-01"}, {"week", "2025-03-02"}};
  const std::map<std::string, std::string> this_week = {
      {"year", "2025-01-01"}, {"month", "2025-03-01"}, {"week", "2025-03-09"}};
  const std::map<std::string, std::string> new_year_before = {
      {"year", "2024-01-01"}, {"month", "2024-12-01"}, {"week", "2024-12-29"}};
  // 1 January 2025 is a Wednesday, so the year and month turn while the week mark stays at Sunday
  // 2024-12-29.
  const std::map<std::string, std::string> new_year_after = {
      {"year", "2025-01-01"}, {"month", "2025-01-01"}, {"week", "2024-12-29"}};
  // The default settings need to have reminders on for weeks and years, or the rows that expect an
  // announcement fail.
  ResolutionSettings on;
  ResolutionSettings off = on;
  off.enabled = false;
  ResolutionSettings no_week = on;
  no_week.remind.week = false;
  struct Case {
    const char* name;
    std::map<std::string, std::string> before;
    ResolutionSettings settings;
    const char* today;
    int hour;
    // The first value says whether the marks changed, the second which period to announce. They
    // are separate because a new period can be recorded in silence, as in {true, {}}.
    ReminderCheck want;
    std::map<std::string, std::string> after;
  };
  // At 5 o'clock nothing is recorded, so a later check that day can still announce. From 6 on the
  // marks move even when no notice is due: a day late, switched off, or on the first check ever.
  // Recording anyway means that switching reminders on later that day brings no belated notice. On
  // 1 January the year wins over the month, as one check yields at most one period.
  const Case cases[] = {
      {"05:59 on a week's first day", last_week, on, "2025-03-09", 5, {false, {}}, last_week},
      {"06:00 on a week's first day",
       last_week,
       on,
       "2025-03-09",
       6,
       {true, Period::Week},
       this_week},
      {"23:00 on a week's first day",
       last_week,
       on,
       "2025-03-09",
       23,
       {true, Period::Week},
       this_week},
      {"already recorded", this_week, on, "2025-03-09", 9, {false, {}}, this_week},
      {"a day late", last_week, on, "2025-03-10", 9, {true, {}}, this_week},
      {"resolutions off", last_week, off, "2025-03-09", 9, {true, {}}, this_week},
      {"week reminder off", last_week, no_week, "2025-03-09", 9, {true, {}}, this_week},
      {"first check ever", {}, on, "2025-03-09", 9, {true, {}}, this_week},
      {"1 January", new_year_before, on, "2025-01-01", 6, {true, Period::Year}, new_year_after},
  };
  for (const Case& c : cases) {
    Store s;
    s.resolutions_reminded = c.before;
    EXPECT_EQ(check_resolution_reminders(s, c.settings, date(c.today), c.hour, WeekStart::Sun),
              c.want)
        << c.name;
    EXPECT_EQ(s.resolutions_reminded, c.after) << c.name;
  }
  // The month recorded on 1 January with the year is not announced later that day.
  Store s;
  s.resolutions_reminded = new_year_before;
  check_resolution_reminders(s, on, date("2025-01-01"), 6, WeekStart::Sun);
  EXPECT_EQ(check_resolution_reminders(s, on, date("2025-01-01"), 7, WeekStart::Sun),
            (ReminderCheck{false, {}}));
}

TEST(ResolutionRemindersTest, NoticeWords) {
  Store s;
  const CivilDate today = date("2025-03-09");
  // Sunday 2025-03-09 takes its number from Monday 2025-03-10, in ISO week 11. With no lines yet,
  // the body asks a question instead of giving a count.
  EXPECT_EQ(
      new_period_notice(s, Period::Week, today, WeekStart::Sun),
      (PeriodNotice{"Week 11 starts today", "What is this week for? Click to write it down."}));
  s.resolutions.push_back(line({.id = "a", .period = Period::Month, .start = "2025-03-01"}));
  // The wording does not depend on today being a first day: 9 March still gives "March starts
  // today". Choosing the right day is left to the caller, which can go by
  // check_resolution_reminders.
  EXPECT_EQ(
      new_period_notice(s, Period::Month, today, WeekStart::Sun),
      (PeriodNotice{"March starts today", "1 line on the list already. Click to plan the month."}));
  s.resolutions.push_back(line({.id = "b", .period = Period::Year, .start = "2025-01-01"}));
  s.resolutions.push_back(line({.id = "c", .period = Period::Year, .start = "2025-02-01"}));
  // Lines are counted by kind and period, so the month line is left out, and c counts because a
  // year line may be stored on a later day of its year. One line takes the singular, two the
  // plural.
  EXPECT_EQ(
      new_period_notice(s, Period::Year, today, WeekStart::Sun),
      (PeriodNotice{"2025 starts today", "2 lines on the list already. Click to plan the year."}));
}

}  // namespace
}  // namespace vt
