// The panel, the tray block and the poster lines of one store with lines in all three periods.
#include "content/resolutions/resolution_panel.h"

#include <gtest/gtest.h>

#include "content/resolutions/resolution_poster.h"
#include "content/resolutions/resolution_tray.h"
#include "resolution_fixtures.h"

namespace vt {
namespace {

using testing::date;
using testing::line;

const CivilDate kToday = date("2025-03-05");  // a Wednesday; the week of Sunday 2025-03-02

// Tests reach into this store by position, so y1 has to stay at index 1. y-old, w-bad and w-next
// must not appear on the panel: one lies in last year, one has no readable start, one begins next
// week. w4 is stored under Saturday 2025-03-01, the day before the current week starts, and is
// still expected in that week.
Store three_periods() {
  Store s;
  s.resolutions = {
      line({.id = "y-old", .period = Period::Year, .start = "2024-01-01", .poster = true}),
      line({.id = "y1",
            .period = Period::Year,
            .start = "2025-01-01",
            .title = "Read 24 books",
            .target = 24,
            .count = 30,
            .poster = true,
            .order = 1}),
      line({.id = "y2",
            .period = Period::Year,
            .start = "2025-06-30",
            .title = " Ship v1.0 ",
            .done = true,
            .order = 0}),
      line({.id = "m1",
            .period = Period::Month,
            .start = "2025-03-01",
            .title = "Gym & swim",
            .target = 12,
            .count = 9,
            .poster = true}),
      line({.id = "m2",
            .period = Period::Month,
            .start = "2025-03-01",
            .title = "File taxes",
            .done = true,
            .poster = true,
            .order = 1}),
      line({.id = "w1", .start = "2025-03-02", .title = "Call\tmum & dad", .order = 1}),
      line({.id = "w2", .start = "2025-03-02", .title = "Finish notes", .done = true}),
      line({.id = "w3",
            .start = "2025-03-03",
            .title = "Run 3 times",
            .target = 3,
            .count = 1,
            .poster = true,
            .order = 2}),
      line({.id = "w4",
            .start = "2025-03-01",
            .title = "\u09ac\u0987 \u09aa\u09a1\u09bc\u09be",
            .poster = true,
            .order = 3}),
      line({.id = "w-bad", .start = "soon", .poster = true}),
      line({.id = "w-next", .start = "2025-03-09", .poster = true}),
  };
  return s;
}

PanelLine open_line(const char* text, bool counted = false, std::uint32_t count = 0,
                    std::uint32_t target = 0) {
  return PanelLine{text, counted, count, target, false};
}
PanelLine done_line(const char* text) { return PanelLine{text, false, 0, 0, true}; }

TEST(ResolutionPanelTest, PanelOfAllThreePeriods) {
  ResolutionSettings settings;
  // Open lines come first in their order and done ones after them: Ship v1.0 has order 0 yet
  // follows Read 24 books with order 1. A count above its target is shown as the target, 30 of 24
  // as 24 of 24, and outer spaces of a title go while an inner tab stays.
  ResolutionsPanel want;
  // The three numbers are the days of the period, those gone with today included, and those left.
  // For the year 31 + 28 + 5 = 64 are gone and 365 - 64 = 301 left; the week from Sunday the 2nd
  // has 4 gone on Wednesday and 3 left.
  want.periods = {
      PanelPeriod{"2025",
                  "2025",
                  "2025",
                  {open_line("Read 24 books", true, 24, 24), done_line("Ship v1.0")},
                  365,
                  64,
                  301,
                  Period::Year},
      PanelPeriod{"March",
                  "MAR",
                  "march",
                  {open_line("Gym & swim", true, 9, 12), done_line("File taxes")},
                  31,
                  5,
                  26,
                  Period::Month},
      PanelPeriod{"Week 10",
                  "W10",
                  "10",
                  {open_line("Call\tmum & dad"), open_line("Run 3 times", true, 1, 3),
                   open_line("\u09ac\u0987 \u09aa\u09a1\u09bc\u09be"), done_line("Finish notes")},
                  7,
                  4,
                  3,
                  Period::Week},
  };
  want.size_px = 15;
  want.style = Style::List;
  want.time_left = true;
  EXPECT_EQ(resolutions_panel_model(three_periods(), settings, kToday, WeekStart::Sun), want);
}

TEST(ResolutionPanelTest, ShowFlagsAndSize) {
  ResolutionSettings settings;
  settings.show.month = false;
  settings.show.done = false;
  settings.show.counts = false;
  settings.show.time_left = false;
  settings.style = Style::Glass;
  settings.size_px = 25;
  Store s = three_periods();
  // A year whose only lines are done still shows, with no lines.
  s.resolutions[1].done = true;
  ResolutionsPanel want;
  want.periods = {
      PanelPeriod{"2025", "2025", "2025", {}, 365, 64, 301, Period::Year},
      PanelPeriod{"Week 10",
                  "W10",
                  "10",
                  {open_line("Call\tmum & dad"), open_line("Run 3 times", false, 0, 3),
                   open_line("\u09ac\u0987 \u09aa\u09a1\u09bc\u09be")},
                  7,
                  4,
                  3,
                  Period::Week},
  };
  // The size is held between 12 and 20: 25 comes down to 20, and 10 further on goes up to 12.
  want.size_px = 20;
  want.style = Style::Glass;
  want.time_left = false;
  EXPECT_EQ(resolutions_panel_model(s, settings, kToday, WeekStart::Sun), want);

  settings.size_px = 10;
  EXPECT_EQ(resolutions_panel_model(s, settings, kToday, WeekStart::Sun)->size_px, 12u);
  // The month is already off, so this hides the last two periods, and with none left there is no
  // panel.
  settings.show.year = false;
  settings.show.week = false;
  EXPECT_FALSE(resolutions_panel_model(s, settings, kToday, WeekStart::Sun));
  settings = ResolutionSettings{};
  settings.enabled = false;
  EXPECT_FALSE(resolutions_panel_model(s, settings, kToday, WeekStart::Sun));
  EXPECT_FALSE(resolutions_panel_model(Store{}, ResolutionSettings{}, kToday, WeekStart::Sun));
}

TEST(ResolutionPanelTest, SamplePanel) {
  auto panel = sample_resolutions(kToday, WeekStart::Sun, Style::Line, 15);
  ResolutionsPanel want;
  want.periods = {
      PanelPeriod{"2025",
                  "2025",
                  "2025",
                  {open_line("Read 24 books", true, 21, 24), open_line("Ship v1.0"),
                   done_line("Run a half marathon")},
                  365,
                  64,
                  301,
                  Period::Year},
      PanelPeriod{"March",
                  "MAR",
                  "march",
                  {open_line("Publish 4 articles", true, 3, 4),
                   open_line("Gym 12 times", true, 9, 12), done_line("File the Q3 accounts")},
                  31,
                  5,
                  26,
                  Period::Month},
      PanelPeriod{"Week 10",
                  "W10",
                  "10",
                  {open_line("Finish the release notes"), open_line("Plan December"),
                   done_line("Call the accountant")},
                  7,
                  4,
                  3,
                  Period::Week},
  };
  want.size_px = 15;
  want.style = Style::Line;
  EXPECT_EQ(panel, want);
  // Another week start moves the week, and the sample still fills it.
  auto monday = sample_resolutions(kToday, WeekStart::Mon, Style::Glass, 12);
  ASSERT_TRUE(monday);
  EXPECT_EQ(monday->periods[2].label, "Week 10");
  EXPECT_EQ(monday->periods[2].lines.size(), 3u);
  // Wednesday is the third day of a week that starts on Monday, against the fourth from Sunday.
  EXPECT_EQ(monday->periods[2].gone, 3);
}

TEST(ResolutionTrayTest, WeekBlock) {
  // Rows follow order and a done line keeps its place, so w2 with order 0 comes first here while
  // the panel puts it last. An ampersand is doubled, as is usual for menu text, where a single one
  // marks an access key. The tab in w1's title becomes a space, because a tab in a row separates
  // the title from the count.
  TrayWeekBlock want{
      "This week\t1 of 4 done",
      {TrayWeekRow{"w2", "Finish notes", true}, TrayWeekRow{"w1", "Call mum && dad", false},
       TrayWeekRow{"w3", "Run 3 times\t1/3", false},
       TrayWeekRow{"w4", "\u09ac\u0987 \u09aa\u09a1\u09bc\u09be", false}}};
  EXPECT_EQ(tray_week_block(three_periods(), ResolutionSettings{}, kToday, WeekStart::Sun), want);

  // An empty store still gives a block, with a heading and no rows, while the disabled setting
  // gives none. The panel, by contrast, is missing when there are no lines.
  EXPECT_EQ(tray_week_block(Store{}, ResolutionSettings{}, kToday, WeekStart::Sun),
            (TrayWeekBlock{"This week", {}}));
  ResolutionSettings off;
  off.enabled = false;
  EXPECT_FALSE(tray_week_block(three_periods(), off, kToday, WeekStart::Sun));
}

TEST(ResolutionTrayTest, RowTexts) {
  // Carriage return and line feed become one space each, so two stand between b and c, and the
  // outer spaces are not trimmed. The count is not cut to the target here: 7 of 3 shows as 7/3.
  std::vector<Resolution> lines = {
      line({.id = "a", .title = " a&&b\r\nc "}),
      line({.id = "b", .title = "over", .target = 3, .count = 7, .done = true}),
  };
  EXPECT_EQ(tray_resolution_items(lines),
            (std::vector<TrayWeekRow>{{"a", " a&&&&b  c ", false}, {"b", "over\t7/3", true}}));
}

// Builds the quote a resolution is expected to turn into: verified, with origin "resolution", and
// with the progress text in the place of the author.
Quote quote(const char* id, const char* text, const char* author, const char* lang = "en") {
  Quote q;
  q.id = id;
  q.text = text;
  q.author = author;
  q.lang = lang;
  q.verified = true;
  q.origin = "resolution";
  return q;
}

TEST(ResolutionPosterTest, PosterLines) {
  Settings settings;
  settings.week_start = WeekStart::Sun;
  // A line gets here when it is flagged for the poster, open and in a current period, which leaves
  // out m2, w1 and y-old. With a target the author shows the count, uncut as in 30 of 24; without
  // one it shows the days left, for w4 the three from the 5th to Saturday the 8th.
  std::vector<Quote> want = {
      quote("res:y1", "Read 24 books", "My 2025 resolution \u00b7 30 of 24"),
      quote("res:m1", "Gym & swim", "My 2025 resolution \u00b7 9 of 12"),
      quote("res:w3", "Run 3 times", "My 2025 resolution \u00b7 1 of 3"),
      quote("res:w4", "\u09ac\u0987 \u09aa\u09a1\u09bc\u09be",
            "My 2025 resolution \u00b7 3 days left", "bn"),
  };
  const Store s = three_periods();
  EXPECT_EQ(poster_resolution_quotes(s, settings, kToday), want);

  struct Stale {
    const char* id;
    bool want;
  };
  // Ids without the res: prefix are not resolution quotes and are not called stale. One with the
  // prefix is stale as soon as its line would no longer be picked for the poster, or does not
  // exist.
  const Stale cases[] = {
      {"mine-0123456789ab", false},
      {"res:y1", false},
      {"res:w4", false},
      {"res:m2", true},  // done
      {"res:y-old", true},
      {"res:w-next", true},
      {"res:w-bad", true},
      {"res:w1", true},
      {"res:nope", true},
  };
  for (const Stale& c : cases) {
    EXPECT_EQ(is_stale_resolution_quote(s, settings, c.id, kToday), c.want) << c.id;
  }

  // Each pass has one reason to switch off: with true the goals are hidden while resolutions stay
  // enabled, with false the goals show but resolutions are disabled.
  for (bool hide : {true, false}) {
    Settings off = settings;
    off.hide_goals = hide;
    off.resolutions.enabled = hide;
    EXPECT_TRUE(poster_resolution_quotes(s, off, kToday).empty());
    EXPECT_TRUE(is_stale_resolution_quote(s, off, "res:y1", kToday));
    EXPECT_FALSE(is_stale_resolution_quote(s, off, "motto-x", kToday));
  }
  EXPECT_TRUE(is_stale_resolution_quote(Store{}, settings, "res:y1", kToday));

  // A "res:" id from the history finds its line whatever its state.
  EXPECT_EQ(resolution_quote_by_id(s, "res:m2", kToday, WeekStart::Sun),
            quote("res:m2", "File taxes", "My 2025 resolution \u00b7 26 days left"));
  EXPECT_FALSE(resolution_quote_by_id(s, "res:nope", kToday, WeekStart::Sun));
  // The prefix is required: y1 is a line in the store, but not a quote id.
  EXPECT_FALSE(resolution_quote_by_id(s, "y1", kToday, WeekStart::Sun));
}

TEST(ResolutionPosterTest, DaysLeftAndTheYearOfAWeek) {
  // This week runs from Sunday 2024-12-29 to Saturday 2025-01-04, so it begins in the old year
  // while the text names 2025.
  Resolution week = line({.id = "w", .start = "2024-12-29", .title = "Plan"});
  struct Case {
    const char* today;
    const char* author;
  };
  const Case cases[] = {
      {"2025-01-04", "My 2025 resolution \u00b7 last day"},
      {"2025-01-03", "My 2025 resolution \u00b7 1 day left"},
      {"2025-01-02", "My 2025 resolution \u00b7 2 days left"},
      {"2025-01-09", "My 2025 resolution \u00b7 last day"},  // the week is over
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolution_as_quote(week, date(c.today), WeekStart::Sun).author, c.author) << c.today;
  }
  // A line whose start does not read counts from today.
  Resolution month = line({.id = "m", .period = Period::Month, .start = "", .title = "x"});
  // February 2025 has 28 days, so one is left after the 27th.
  EXPECT_EQ(resolution_as_quote(month, date("2025-02-27"), WeekStart::Sun).author,
            "My 2025 resolution \u00b7 1 day left");
}

}  // namespace
}  // namespace vt
