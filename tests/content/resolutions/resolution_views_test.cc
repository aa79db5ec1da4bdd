/*
 * Checks the data prepared for display: one period as a JSON object, a view of a period with its
 * lines, and a history of past periods. Functions that need today take it as a parameter, so the
 * results do not depend on the clock. The history places week lines by the nearest week start and
 * passes over lines whose date does not read. Single objects are compared as JSON values, while
 * the whole view is compared as text with a stored file.
 */
#include "content/resolutions/resolution_views.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "model/json_value.h"
#include "model/json_writer.h"
#include "resolution_fixtures.h"

namespace vt {
namespace {

using testing::date;
using testing::line;

std::string pretty(const Json& value) {
  JsonPrettyWriter w;
  json_write(w, value);
  return w.take();
}

// Binary mode keeps the bytes as they are, with no change of line endings. A file that cannot be
// opened is not reported here: nothing is read, and the comparison in the test fails instead.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(ResolutionViewsTest, PeriodObjects) {
  struct Case {
    Period kind;
    const char* day;
    const char* today;
    Json want;
  };
  // gone includes today: on Wednesday 2025-03-05 the week from Sunday the 2nd has 4 days gone and
  // 3 left, 7 in all. A past period is all gone, and one ahead has 0 gone. On its last day a
  // period is still current, with 0 left. year comes from the start date, so Week 1 from
  // 2024-12-29 has 2024.
  const Case cases[] = {
      {Period::Week,
       "2025-03-05",
       "2025-03-05",
       {{"period", "week"},
        {"start", "2025-03-02"},
        {"last", "2025-03-08"},
        {"label", "Week 10"},
        {"year", 2025},
        {"days", 7},
        {"gone", 4},
        {"left", 3},
        {"when", "current"},
        {"prev", "2025-02-23"},
        {"next", "2025-03-09"}}},
      {Period::Month,
       "2025-02-10",
       "2025-03-05",
       {{"period", "month"},
        {"start", "2025-02-01"},
        {"last", "2025-02-28"},
        {"label", "February"},
        {"year", 2025},
        {"days", 28},
        {"gone", 28},
        {"left", 0},
        {"when", "past"},
        {"prev", "2025-01-01"},
        {"next", "2025-03-01"}}},
      {Period::Month,
       "2025-04-10",
       "2025-03-05",
       {{"period", "month"},
        {"start", "2025-04-01"},
        {"last", "2025-04-30"},
        {"label", "April"},
        {"year", 2025},
        {"days", 30},
        {"gone", 0},
        {"left", 30},
        {"when", "ahead"},
        {"prev", "2025-03-01"},
        {"next", "2025-05-01"}}},
      {Period::Year,
       "2024-12-31",
       "2024-12-31",
       {{"period", "year"},
        {"start", "2024-01-01"},
        {"last", "2024-12-31"},
        {"label", "2024"},
        {"year", 2024},
        {"days", 366},
        {"gone", 366},
        {"left", 0},
        {"when", "current"},
        {"prev", "2023-01-01"},
        {"next", "2025-01-01"}}},
      {Period::Week,
       "2025-01-01",
       "2025-03-05",
       {{"period", "week"},
        {"start", "2024-12-29"},
        {"last", "2025-01-04"},
        {"label", "Week 1"},
        {"year", 2024},
        {"days", 7},
        {"gone", 7},
        {"left", 0},
        {"when", "past"},
        {"prev", "2024-12-22"},
        {"next", "2025-01-05"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolution_period_json(c.kind, date(c.day), date(c.today), WeekStart::Sun), c.want)
        << c.day;
  }
  // 2025 has to give 365 where the leap year 2024 gives 366, so the length must follow the
  // calendar.
  Json last_of_2025 =
      resolution_period_json(Period::Year, date("2025-12-31"), date("2025-12-31"), WeekStart::Sun);
  EXPECT_EQ(last_of_2025["gone"], 365);
  EXPECT_EQ(last_of_2025["left"], 0);
}

TEST(ResolutionViewsTest, ViewOfTheFifthOfMarch) {
  Store s;
  // Of the week lines, w-b and w-a align to 2025-03-02; 2025-02-30 is no date, and 2025-03-06 is
  // nearer to 2025-03-09. w-b comes first in the store but has order 1.
  s.resolutions = {
      line({.id = "w-b", .start = "2025-03-04", .title = "Call mum", .done = true, .order = 1}),
      line({.id = "m", .period = Period::Month, .start = "2025-03-01", .title = "Taxes"}),
      line({.id = "w-a",
            .start = "2025-03-02",
            .title = "Run",
            .target = 3,
            .count = 1,
            .repeat = true}),
      line({.id = "w-bad", .start = "2025-02-30", .title = "Lost"}),
      line({.id = "w-next", .start = "2025-03-06", .title = "Later"}),
  };
  Json view = resolutions_view_json(s, Period::Week, date("2025-03-05"), date("2025-03-05"),
                                    WeekStart::Sun);
  // The comparison is exact text, so key order, indentation and line ends count as well as values.
  // A wanted change to the view needs the same change in this file.
  std::string want = read_file(std::string(VT_TEST_DATA_DIR) + "/resolutions/view_2025-03-05.json");
  EXPECT_EQ(pretty(view), want);

  Json empty = resolutions_view_json(s, Period::Year, date("2025-03-05"), date("2025-03-05"),
                                     WeekStart::Sun);
  // A period without lines gives an empty array, not null, so a reader can loop over it without a
  // check. The limit depends on the kind: 5 for a year, against seven for a week in the rollover
  // tests.
  EXPECT_EQ(empty["lines"], Json::array());
  EXPECT_EQ(empty["limit"], 5);
}

TEST(ResolutionViewsTest, HistoryListsPastPeriodsWithLines) {
  Store s;
  // The current week starts on 2025-03-02, so now and ahead are not past. Wednesday 2025-02-26
  // lies three days after 2025-02-23 and stays in that week.
  s.resolutions = {
      line({.id = "old-1", .start = "2025-02-02"}),
      line({.id = "last-1", .start = "2025-02-23", .done = true}),
      line({.id = "old-2", .start = "2025-02-04"}),
      line({.id = "last-2", .start = "2025-02-26"}),
      line({.id = "old-3", .start = "2025-02-01"}),  // a Saturday: the week of 2025-02-02
      line({.id = "now", .start = "2025-03-02"}),
      line({.id = "ahead", .start = "2025-03-16"}),
      line({.id = "bad", .start = "13/02/2025"}),
      line({.id = "month", .period = Period::Month, .start = "2025-01-01"}),
  };
  std::vector<HistoryEntry> history =
      resolution_history(s, Period::Week, date("2025-03-05"), WeekStart::Sun);
  // Newest period first, whatever the store order; the last two numbers are lines and done lines.
  // The weeks of 2025-02-09 and 2025-02-16 have no lines and get no entry.
  EXPECT_EQ(history, (std::vector<HistoryEntry>{
                         {Period::Week, date("2025-02-23"), "Week 9", 2025, 2, 1},
                         {Period::Week, date("2025-02-02"), "Week 6", 2025, 3, 0},
                     }));
  // The expected text is parsed first, so its spacing does not matter, unlike in the view test.
  EXPECT_EQ(resolution_history_entries_json(history), Json::parse(R"([
              {"period": "week", "start": "2025-02-23", "label": "Week 9", "year": 2025,
               "lines": 2, "done": 1},
              {"period": "week", "start": "2025-02-02", "label": "Week 6", "year": 2025,
               "lines": 3, "done": 0}])"));
  EXPECT_TRUE(resolution_history(s, Period::Year, date("2025-03-05"), WeekStart::Sun).empty());
  EXPECT_EQ(resolution_history_entries_json({}), Json::array());
}

}  // namespace
}  // namespace vt
