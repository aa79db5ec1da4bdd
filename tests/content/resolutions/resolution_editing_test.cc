/*
 * Runs the editing calls on small stores and checks both the line they return and the store they
 * leave behind. Adding turns the given date into the start of its period, cleans the title,
 * applies the limit for the period and gives the new line an id and an order. The other calls find
 * lines by id and change, tick, count, toggle, delete or renumber them. The target ties count and
 * done together, so the tests follow those three as a group. A refused call has to leave the store
 * as it was.
 */
#include "content/resolutions/resolution_editing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "resolution_fixtures.h"

namespace vt {
namespace {

using nlohmann::json;
using testing::line;

// 2025-03-05 12:00 UTC.
const FixedClock kClock(1741176000000);

// Puts the lines in as they are, with no check of limits, ids or orders, so tests can begin from
// states that add_resolution would refuse.
Store store_of(std::vector<Resolution> lines) {
  Store s;
  s.resolutions = std::move(lines);
  return s;
}

// A week of 2025-03-02 (week start "sun") holding n lines.
Store week_with(int n) {
  Store s;
  for (int i = 0; i < n; ++i) {
    s.resolutions.push_back(line({.id = "w" + std::to_string(i),
                                  .start = "2025-03-02",
                                  .order = static_cast<std::uint32_t>(i)}));
  }
  return s;
}

TEST(ResolutionEditingTest, AddStoresTheStartOfThePeriod) {
  Store s;
  auto added =
      add_resolution(s, json{{"period", "week"}, {"start", "2025-03-05"}, {"title", " Call mum "}},
                     WeekStart::Sun, kClock);
  ASSERT_TRUE(added) << added.error().message();
  // Fields not set here keep their defaults, so the comparison also proves that target, order and
  // flags were left at them.
  Resolution want;
  // The id joins the clock's milliseconds and a number; the clock stands still, so the second line
  // below differs from this one in its last part, 1 instead of 0.
  want.id = "res-1741176000000-0";
  want.period = Period::Week;
  // 2025-03-05 is a Wednesday: a week that starts on Sunday begins on the 2nd, one that starts on
  // Monday on the 3rd.
  want.start = "2025-03-02";
  want.title = "Call mum";
  want.source = "manual";
  EXPECT_EQ(*added, want);
  EXPECT_EQ(s.resolutions, std::vector<Resolution>{want});

  auto monday = add_resolution(s,
                               json{{"period", "week"},
                                    {"start", "2025-03-05"},
                                    {"title", "Run"},
                                    {"repeat", true},
                                    {"poster", true},
                                    {"target", 3}},
                               WeekStart::Mon, kClock);
  ASSERT_TRUE(monday);
  EXPECT_EQ(monday->start, "2025-03-03");
  EXPECT_EQ(monday->id, "res-1741176000000-1");
  EXPECT_TRUE(monday->repeat);
  EXPECT_TRUE(monday->poster);
  EXPECT_EQ(monday->target, 3u);
  EXPECT_EQ(monday->order, 1u);  // the first line, stored on the Sunday, is in this week too

  auto month =
      add_resolution(s, json{{"period", "month"}, {"start", "2025-03-31"}, {"title", "Taxes"}},
                     WeekStart::Sun, kClock);
  ASSERT_TRUE(month);
  EXPECT_EQ(month->start, "2025-03-01");
}

TEST(ResolutionEditingTest, EveryMessageLeavesTheStoreUnchanged) {
  const Store base = store_of({
      line({.id = "plain", .start = "2025-03-02"}),
      line({.id = "counted", .start = "2025-03-02", .target = 5, .count = 2, .order = 1}),
  });
  const json good = {{"period", "week"}, {"start", "2025-03-05"}, {"title", "x"}};
  // The body is captured by value, because the call runs in the loop below, after the temporary it
  // came from is gone.
  auto add = [](json body) {
    return [body](Store& s) { return add_resolution(s, body, WeekStart::Sun, kClock); };
  };
  auto with = [&](const char* key, json value) {
    json b = good;
    b[key] = std::move(value);
    return b;
  };
  auto without = [&](const char* key) {
    json b = good;
    b.erase(key);
    return b;
  };
  struct Case {
    const char* name;
    Store store;
    std::function<Result<Resolution>(Store&)> op;
    std::string message;
  };
  // The messages show the order of the checks: an array has neither period nor title, and the
  // period is reported; a blank title in a full week reports the title, not the limit; an edit
  // with an empty title and an unknown id also reports the title. The month and year lines have
  // starts on different days, since the limit counts the lines of the calendar period, not of one
  // stored date. Ids are matched exactly, so "Plain" and " plain" do not find plain.
  std::vector<Case> cases = {
      {"no period", base, add(without("period")), "Year, month or week?"},
      {"Week", base, add(with("period", "Week")), "Year, month or week?"},
      {"period number", base, add(with("period", 2)), "Year, month or week?"},
      {"body not object", base, add(json::array()), "Year, month or week?"},
      {"no start", base, add(without("start")), "A resolution needs its period"},
      {"month 13", base, add(with("start", "2025-13-01")), "A resolution needs its period"},
      {"start number", base, add(with("start", 20250305)), "A resolution needs its period"},
      {"blank title", base, add(with("title", " \t\u3000 ")), "A resolution needs a few words"},
      {"no title", base, add(without("title")), "A resolution needs a few words"},
      {"blank title, full week", week_with(7), add(with("title", "  ")),
       "A resolution needs a few words"},
      {"eighth week line", week_with(7), add(good),
       "7 is the limit for a week, so the list stays a list"},
      {"sixth month line",
       store_of({line({.id = "m0", .period = Period::Month, .start = "2025-03-01"}),
                 line({.id = "m1", .period = Period::Month, .start = "2025-03-09"}),
                 line({.id = "m2", .period = Period::Month, .start = "2025-03-10"}),
                 line({.id = "m3", .period = Period::Month, .start = "2025-03-11"}),
                 line({.id = "m4", .period = Period::Month, .start = "2025-03-31"})}),
       add(with("period", "month")), "5 is the limit for a month, so the list stays a list"},
      {"sixth year line",
       store_of({line({.id = "y0", .period = Period::Year, .start = "2025-01-01"}),
                 line({.id = "y1", .period = Period::Year, .start = "2025-01-01"}),
                 line({.id = "y2", .period = Period::Year, .start = "2025-01-01"}),
                 line({.id = "y3", .period = Period::Year, .start = "2025-01-01"}),
                 line({.id = "y4", .period = Period::Year, .start = "2025-06-01"})}),
       add(with("period", "year")), "5 is the limit for a year, so the list stays a list"},
      {"edit unknown id", base,
       [](Store& s) {
         return edit_resolution(s, json{{"id", "nope"}, {"title", "x"}});
       },
       "That resolution is gone"},
      {"edit without id", base,
       [](Store& s) {
         return edit_resolution(s, json{{"title", "x"}});
       },
       "That resolution is gone"},
      {"edit empty title first", base,
       [](Store& s) {
         return edit_resolution(s, json{{"id", "nope"}, {"title", ""}});
       },
       "A resolution needs a few words"},
      {"tick unknown", base, [](Store& s) { return tick_resolution(s, "Plain", true); },
       "That resolution is gone"},
      {"count unknown", base, [](Store& s) { return set_resolution_count(s, "nope", 1); },
       "That resolution is gone"},
      {"count without target", base, [](Store& s) { return set_resolution_count(s, "plain", 3); },
       "This resolution has no count"},
      {"toggle unknown", base, [](Store& s) { return toggle_resolution_line(s, " plain"); },
       "That resolution is gone"},
      {"reorder nothing", base, [](Store& s) { return reorder_resolutions(s, {}, WeekStart::Sun); },
       "That resolution is gone"},
      {"reorder unknown first", base,
       [](Store& s) {
         // The first id decides: unknown, it refuses the whole call, though plain behind it
         // exists. An unknown id further down is passed over, as the reorder test shows.
         return reorder_resolutions(s, {"nope", "plain"}, WeekStart::Sun);
       },
       "That resolution is gone"},
      {"reorder empty store", Store{},
       [](Store& s) { return reorder_resolutions(s, {"plain"}, WeekStart::Sun); },
       "That resolution is gone"},
  };
  for (Case& c : cases) {
    Store before = c.store;
    Result<Resolution> r = c.op(c.store);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().message(), c.message) << c.name;
    EXPECT_EQ(c.store, before) << c.name;
  }
}

// A file may hold more lines than the limit (edited by hand, or written before the limit held);
// such a period must refuse new lines, not take them until it is exactly full.
TEST(ResolutionEditingTest, APeriodAboveItsLimitNeverGrows) {
  Store s = week_with(9);
  auto r = add_resolution(s, json{{"period", "week"}, {"start", "2025-03-03"}, {"title", "tenth"}},
                          WeekStart::Sun, kClock);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "7 is the limit for a week, so the list stays a list");
  EXPECT_EQ(s.resolutions.size(), 9u);
}

TEST(ResolutionEditingTest, TitlesAreCleaned) {
  const std::string letters70(70, 'a');
  EXPECT_EQ(clean_resolution_title(letters70), std::string(60, 'a'));
  // The 60th character is the space after the last b, so cutting at 60 leaves it at the end; the
  // title has to be trimmed after the cut, not just before.
  EXPECT_EQ(clean_resolution_title(std::string(59, 'b') + " and more"), std::string(59, 'b'));
  // Characters, not bytes: sixty two-byte letters stay whole.
  std::string accents;
  for (int i = 0; i < 65; ++i) accents += "\u00e9";
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += "\u00e9";
  EXPECT_EQ(clean_resolution_title(accents), sixty);
  EXPECT_EQ(clean_resolution_title("\u00a0 Walk daily\n"), "Walk daily");
  // White space alone gives no title at all, not an empty one.
  EXPECT_FALSE(clean_resolution_title("\u2003"));
}

TEST(ResolutionEditingTest, TargetValues) {
  struct Case {
    const char* target_json;
    std::uint32_t want;
  };
  // 0 stands for no target. A whole number below 2 gives 0 and one above 9999 gives 9999; a value
  // of another JSON type gives 0. 18446744073709551615 is the largest 64-bit unsigned value: read
  // as signed it would be -1 and come out as 0, not 9999.
  const Case cases[] = {
      {"1", 0},
      {"0", 0},
      {"2", 2},
      {"12", 12},
      {"9999", 9999},
      {"12000", 9999},
      {"18446744073709551615", 9999},
      {"-3", 0},
      {"2.5", 0},
      {"5.0", 0},
      {"2e1", 0},
      {"\"5\"", 0},
      {"null", 0},
      {"true", 0},
  };
  for (const Case& c : cases) {
    Store s;
    // Parsed from text so that each number keeps its written form; 5.0 and 2e1 then arrive as
    // floating-point values.
    json body = json::parse(std::string(R"({"period":"week","start":"2025-03-05","title":"t",)") +
                            "\"target\":" + c.target_json + "}");
    auto r = add_resolution(s, body, WeekStart::Sun, kClock);
    ASSERT_TRUE(r) << c.target_json;
    EXPECT_EQ(r->target, c.want) << c.target_json;
  }
}

TEST(ResolutionEditingTest, NewLinesGoAfterTheLargestOrder) {
  Store s = store_of({
      line({.id = "a", .start = "2025-03-02", .order = 0}),
      line({.id = "b", .start = "2025-03-02", .order = 4}),
      line({.id = "c", .start = "2025-03-02", .order = 1}),
      line({.id = "elsewhere", .start = "2025-03-09", .order = 40}),
  });
  // The 8th is the last day of the week of the 2nd. The new order is the largest one plus one, 4 +
  // 1 = 5; taking the number of lines would give 3 and put the line before b. The 40 belongs to
  // the next week and does not count.
  json body = {{"period", "week"}, {"start", "2025-03-08"}, {"title", "t"}};
  EXPECT_EQ(add_resolution(s, body, WeekStart::Sun, kClock)->order, 5u);
  // The week of the 16th has no lines yet, so numbering starts at 0.
  body["start"] = "2025-03-20";
  EXPECT_EQ(add_resolution(s, body, WeekStart::Sun, kClock)->order, 0u);
}

TEST(ResolutionEditingTest, EditChangesOnlyWhatIsGiven) {
  const Resolution seven =
      line({.id = "r", .start = "2025-03-02", .title = "Old", .target = 9, .count = 7});
  struct Case {
    json body;
    std::uint32_t target;
    std::uint32_t count;
    bool done;
  };
  // All begin at 7 of 9. Target 5 cuts the count to 5 and finishes the line; 10 leaves 7 of 10
  // open; 0 and 1 both remove the target but keep the count; the string "5" is ignored; 7 is
  // reached exactly and finishes the line.
  const Case cases[] = {
      {{{"target", 5}}, 5, 5, true},    {{{"target", 10}}, 10, 7, false},
      {{{"target", 0}}, 0, 7, false},   {{{"target", 1}}, 0, 7, false},
      {{{"target", "5"}}, 9, 7, false}, {{{"target", 7}}, 7, 7, true},
  };
  for (const Case& c : cases) {
    Store s = store_of({seven});
    json body = c.body;
    body["id"] = "r";
    auto r = edit_resolution(s, body);
    ASSERT_TRUE(r) << body.dump();
    Resolution want = seven;
    want.target = c.target;
    want.count = c.count;
    want.done = c.done;
    EXPECT_EQ(*r, want) << body.dump();
    EXPECT_EQ(s.resolutions.front(), want) << body.dump();
  }
  // A done line whose target is removed stays done.
  Store s = store_of({line({.id = "r", .target = 4, .count = 4, .done = true})});
  EXPECT_TRUE(edit_resolution(s, json{{"id", "r"}, {"target", 0}})->done);

  // Title, flags; period, start, order and source never move.
  Store t = store_of({line({.id = "dup", .start = "2025-03-02", .title = "first", .order = 3}),
                      line({.id = "dup", .start = "2025-03-02", .title = "second"})});
  // Two lines share the id and the edit reaches the first alone, unlike a delete, which takes out
  // both.
  auto r = edit_resolution(t, json{{"id", "dup"},
                                   {"title", "  New words "},
                                   {"repeat", true},
                                   {"poster", "yes"},
                                   {"period", "year"},
                                   {"start", "2024-01-01"},
                                   {"order", 0}});
  ASSERT_TRUE(r);
  Resolution want = line({.id = "dup", .start = "2025-03-02", .title = "New words", .order = 3});
  // poster was given as a string, not a boolean, so it is ignored and stays false.
  want.repeat = true;
  EXPECT_EQ(*r, want);
  EXPECT_EQ(t.resolutions[1].title, "second");
}

TEST(ResolutionEditingTest, TickCountAndToggle) {
  struct Step {
    const char* name;
    std::function<Result<Resolution>(Store&)> op;
    std::uint32_t count;
    bool done;
  };
  auto run = [](Resolution start, const std::vector<Step>& steps) {
    Store s = store_of({start});
    for (const Step& step : steps) {
      auto r = step.op(s);
      ASSERT_TRUE(r) << step.name;
      EXPECT_EQ(r->count, step.count) << step.name;
      EXPECT_EQ(r->done, step.done) << step.name;
      EXPECT_EQ(*r, s.resolutions.front()) << step.name;
    }
  };
  auto tick = [](bool on) { return [on](Store& s) { return tick_resolution(s, "r", on); }; };
  auto count = [](std::uint32_t n) {
    return [n](Store& s) { return set_resolution_count(s, "r", n); };
  };
  auto toggle = [](Store& s) { return toggle_resolution_line(s, "r"); };

  // Ticking on fills the count to 12, ticking off takes one step back to 11, and a second tick off
  // changes nothing because the line is already open. A count of 20 is cut to 12, and reaching the
  // target sets done by itself.
  run(line({.id = "r", .target = 12, .count = 9}), {{"tick on", tick(true), 12, true},
                                                    {"tick off", tick(false), 11, false},
                                                    {"tick off again", tick(false), 11, false},
                                                    {"count 20", count(20), 12, true},
                                                    {"count 0", count(0), 0, false},
                                                    {"count 12", count(12), 12, true}});
  run(line({.id = "r", .target = 12, .count = 3}), {{"tick off low", tick(false), 3, false}});
  // A toggle moves a counted line by one: 3 of 4 becomes 4 and done, and a done line goes back to
  // 3. From 0 it adds one step and does not finish the line.
  run(line({.id = "r", .target = 4, .count = 3}),
      {{"toggle up", toggle, 4, true}, {"toggle back", toggle, 3, false}});
  run(line({.id = "r", .target = 4, .count = 0}), {{"toggle from 0", toggle, 1, false}});
  // Without a target the count stays 0 and the toggle just flips done.
  run(line({.id = "r"}), {{"toggle on", toggle, 0, true},
                          {"toggle off", toggle, 0, false},
                          {"tick on", tick(true), 0, true},
                          {"tick on again", tick(true), 0, true}});
}

// A stored count at the top of its range plus one step must finish the line; counted in 32 bits
// the step would come round to 0 and throw the count away.
TEST(ResolutionEditingTest, ToggleAtTheLargestCountFinishesTheLine) {
  Store s = store_of({line({.id = "r", .target = 5, .count = 4294967295u})});
  auto r = toggle_resolution_line(s, "r");
  ASSERT_TRUE(r);
  // One step past 4294967295 is 4294967296, which is over the target and therefore cut to 5.
  EXPECT_EQ(r->count, 5u);
  EXPECT_TRUE(r->done);
}

TEST(ResolutionEditingTest, DeleteRemovesEveryLineWithTheId) {
  Store s = store_of({line({.id = "a", .title = "first"}), line({.id = "b"}),
                      line({.id = "a", .title = "second"})});
  auto removed = delete_resolution(s, "a");
  ASSERT_TRUE(removed);
  // With more than one line gone, the first in store order is the one returned.
  EXPECT_EQ(removed->title, "first");
  EXPECT_EQ(s.resolutions, std::vector<Resolution>{line({.id = "b"})});

  Store before = s;
  EXPECT_FALSE(delete_resolution(s, "zzz"));
  EXPECT_EQ(s, before);
}

TEST(ResolutionEditingTest, ReorderNumbersTheListedLinesFirst) {
  Store s = store_of({
      line({.id = "A", .start = "2025-03-02", .order = 0}),
      line({.id = "M", .period = Period::Month, .start = "2025-03-01", .order = 7}),
      line({.id = "B", .start = "2025-03-03", .order = 1}),
      line({.id = "C", .start = "2025-03-04", .order = 2}),
      line({.id = "D", .start = "2025-03-02", .order = 1}),
      line({.id = "later", .start = "2025-03-09", .order = 0}),
  });
  // B, the first id, sets the period to the week of the 2nd. B gets 0 and A gets 1; M is a month
  // line and nope does not exist, so both are skipped without using up a number, and the unlisted
  // lines of the week go on from 2.
  auto r = reorder_resolutions(s, {"B", "M", "A", "nope"}, WeekStart::Sun);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, line({.id = "B", .start = "2025-03-03", .order = 1}));  // as it was
  std::vector<std::pair<std::string, std::uint32_t>> orders;
  for (const Resolution& l : s.resolutions) orders.emplace_back(l.id, l.order);
  // Unlisted D (old order 1) comes before C (old order 2); the month and next week keep theirs.
  EXPECT_EQ(orders, (std::vector<std::pair<std::string, std::uint32_t>>{
                        {"A", 1}, {"M", 7}, {"B", 0}, {"C", 3}, {"D", 2}, {"later", 0}}));
}

}  // namespace
}  // namespace vt
