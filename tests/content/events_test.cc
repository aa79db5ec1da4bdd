/*
 * Tests how stored events become days and then the three views drawn from them: the focus event,
 * the upcoming list and the calendar marks. An event holds its dates as text, which is parsed,
 * repeated by its recurrence and clipped to a window of days. The first tests cover that expansion
 * and its limits, and the choice of colour. The later ones share settings and a fixed today, and
 * check order, ties and filters in the views.
 */
#include "content/events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "date_text.h"

namespace vt {
namespace {

using testing::date;

std::vector<std::string> texts(const std::vector<CivilDate>& days) {
  std::vector<std::string> out;
  for (CivilDate d : days) out.push_back(d.to_string());
  return out;
}

// The id is copied from the title before the title is moved away, so that order must stay. Events
// with equal titles get equal ids.
Event event(std::string title, std::string day, Recurrence recurrence = Recurrence::None,
            std::optional<std::string> end = std::nullopt) {
  Event e;
  e.id = title;
  e.title = std::move(title);
  e.date = std::move(day);
  e.recurrence = recurrence;
  e.end_date = std::move(end);
  return e;
}

TEST(EventDate, ReadsTrimmedStrictDates) {
  // Surrounding spaces are accepted here, although parse_civil_date itself rejects them.
  EXPECT_EQ(parse_event_date(" 2025-06-01 "), date("2025-06-01"));
  EXPECT_EQ(parse_event_date("2025-02-30"), std::nullopt);
  EXPECT_EQ(parse_event_date("01/06/2025"), std::nullopt);
  EXPECT_EQ(parse_event_date(""), std::nullopt);
}

TEST(EventOccurrences, RecurrenceTable) {
  // Both window ends are included, and days come out occurrence by occurrence, not sorted or
  // merged. The weekly span of 3 to 12 March still covers 10 to 12 March when its next occurrence
  // starts on the 10th, so those days appear twice. Monthly dates are counted from the original
  // start, so the 28 February does not turn 31 March into the 28th. Occurrence 1999 is the last:
  // 1800-01-15 plus 1999 months is 1966-08-15, and September gets nothing.
  struct Case {
    const char* name;
    Event event;
    const char* from;
    const char* to;
    std::vector<std::string> days;
  } cases[] = {
      {"monthly from the 31st never drifts",
       event("m", "2025-01-31", Recurrence::Monthly),
       "2025-01-01",
       "2025-05-31",
       {"2025-01-31", "2025-02-28", "2025-03-31", "2025-04-30", "2025-05-31"}},
      {"monthly from the 30th in a leap February",
       event("m", "2024-01-30", Recurrence::Monthly),
       "2024-02-01",
       "2024-03-31",
       {"2024-02-29", "2024-03-30"}},
      {"yearly from 29 February",
       event("y", "2024-02-29", Recurrence::Yearly),
       "2024-01-01",
       "2028-12-31",
       {"2024-02-29", "2025-02-28", "2026-02-28", "2027-02-28", "2028-02-29"}},
      {"weekly with a span covers overlapping days twice",
       event("w", "2025-03-03", Recurrence::Weekly, "2025-03-12"),
       "2025-03-10",
       "2025-03-12",
       {"2025-03-10", "2025-03-11", "2025-03-12", "2025-03-10", "2025-03-11", "2025-03-12"}},
      {"biweekly",
       event("b", "2025-03-03", Recurrence::Biweekly),
       "2025-03-01",
       "2025-04-01",
       {"2025-03-03", "2025-03-17", "2025-03-31"}},
      {"a span clipped to the window",
       event("s", "2025-03-01", Recurrence::None, "2025-03-10"),
       "2025-03-08",
       "2025-03-20",
       {"2025-03-08", "2025-03-09", "2025-03-10"}},
      {"an end before the start is one day",
       event("e", "2025-03-05", Recurrence::None, "2025-03-01"),
       "2025-03-01",
       "2025-03-31",
       {"2025-03-05"}},
      {"an unreadable end is one day",
       event("e", "2025-03-05", Recurrence::None, "soon"),
       "2025-03-01",
       "2025-03-31",
       {"2025-03-05"}},
      {"an unreadable date covers nothing",
       event("x", "2025-3-5x", Recurrence::Weekly),
       "2025-01-01",
       "2025-12-31",
       {}},
      {"weekly after 1999 weeks ends",
       event("w", "1990-01-01", Recurrence::Weekly),
       "2030-01-01",
       "2030-12-31",
       {}},
      {"monthly after 1999 months ends",
       event("m", "1800-01-15", Recurrence::Monthly),
       "1966-09-01",
       "1966-09-30",
       {}},
      {"monthly occurrence 1999 is the last",
       event("m", "1800-01-15", Recurrence::Monthly),
       "1966-08-01",
       "1966-08-31",
       {"1966-08-15"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(texts(event_occurrence_days(c.event, date(c.from), date(c.to))), c.days) << c.name;
  }
}

TEST(EventOccurrences, LongSpansStopAt367Days) {
  Event e = event("long", "2025-01-01", Recurrence::None, "2026-05-16");  // 500 days
  auto days = event_occurrence_days(e, date("2024-01-01"), date("2027-12-31"));
  // The first day counts, so the last of the 367 is 366 days after 2025-01-01, which is
  // 2026-01-02. The window is wide enough not to be what cuts the span.
  ASSERT_EQ(days.size(), 367u);
  EXPECT_EQ(days.back(), date("2026-01-02"));
}

TEST(EventColour, OwnColourOnlyWhenItStartsWithHash) {
  Event e = event("c", "2025-01-01");
  e.kind = EventKind::Deadline;
  EXPECT_EQ(event_colour(e), "#FF6183");
  // A colour without a leading hash, or an empty one, falls back to the colour of the kind.
  e.colour = "red";
  EXPECT_EQ(event_colour(e), "#FF6183");
  e.colour = "";
  EXPECT_EQ(event_colour(e), "#FF6183");
  e.colour = "#zzz";
  // Only the first character decides; the rest is passed on even when it is no hex number.
  EXPECT_EQ(event_colour(e), "#zzz");
  // Without an own colour the kind decides again, which the next checks need.
  e.colour.reset();
  e.kind = EventKind::Goal;
  EXPECT_EQ(event_colour(e), "#F47B2A");
  e.kind = EventKind::Event;
  EXPECT_EQ(event_colour(e), "#74C7FF");
}

class EventViews : public ::testing::Test {
 protected:
  Settings settings;
  CivilDate today = date("2025-06-10");
};

TEST_F(EventViews, FocusEventIsTheEarliestFocusOccurrence) {
  std::vector<Event> events = {
      event("plain soon", "2025-06-11"),
      event("focus later", "2025-06-20"),
      event("focus weekly", "2025-05-01", Recurrence::Weekly),  // Thursdays: next 2025-06-12
      event("focus same day", "2025-06-12"),
  };
  // Starts at 1, so "plain soon" has the earliest date but no focus and must be passed over.
  for (std::size_t i = 1; i < events.size(); ++i) events[i].focus = true;
  // Weekly from 1 May reaches 12 June after 42 days, the same day as "focus same day", so list
  // order settles the tie.
  auto focus = focus_event(events, settings, today);
  ASSERT_TRUE(focus.has_value());
  EXPECT_EQ(focus->title, "focus weekly");  // ties keep the first in list order
  EXPECT_EQ(focus->date, date("2025-06-12"));
  EXPECT_TRUE(focus->focus);
  EXPECT_EQ(focus->colour, "#F47B2A");

  // From here each step takes the current winner out in a different way (done, hidden, past), so
  // the expectations build on one another and the steps cannot be reordered.
  events[2].done = true;
  EXPECT_EQ(focus_event(events, settings, today)->title, "focus same day");
  events[3].show_on_wallpaper = false;
  EXPECT_EQ(focus_event(events, settings, today)->title, "focus later");
  events[1].date = "2025-06-01";  // past, no recurrence
  EXPECT_EQ(focus_event(events, settings, today), std::nullopt);
}

TEST_F(EventViews, UpcomingListSortsByFirstDayWithFocusFirst) {
  std::vector<Event> events;
  // The days are added from the latest to the earliest, so a list that was not sorted would fail.
  for (int i = 0; i < 10; ++i) {
    events.push_back(
        event("day " + std::to_string(9 - i), date("2025-06-10").add_days(9 - i).to_string()));
  }
  // An event already under way is listed under today and not under its start on 5 June. It ties
  // with "day 0" and follows it, as it does in the list.
  events.push_back(event("running", "2025-06-05", Recurrence::None, "2025-06-15"));
  // Added after "day 1" on the same date, so only its focus can bring it to the front of that day.
  events.push_back(event("focus tie", "2025-06-11"));
  events.back().focus = true;
  events.push_back(event("   ", "2025-06-10"));  // blank title: never shown
  events.push_back(event("past", "2025-06-09"));

  // The limit applies after sorting, so the five earliest entries remain out of all that qualify.
  auto items = upcoming_events(events, settings, today, 5);
  std::vector<std::string> titles;
  for (const auto& item : items) titles.push_back(item.title + " " + item.date.to_string());
  EXPECT_EQ(titles, (std::vector<std::string>{"day 0 2025-06-10", "running 2025-06-10",
                                              "focus tie 2025-06-11", "day 1 2025-06-11",
                                              "day 2 2025-06-12"}));
  EXPECT_EQ(upcoming_events(events, settings, today, 0).size(), 0u);
}

TEST_F(EventViews, UpcomingListLooksExactlyFourHundredDaysAhead) {
  // Day 401 stands first in the list, so the result shows that it was left out by its date and not
  // by the limit. Day 400 itself is still included.
  const std::vector<Event> events = {event("day 401", today.add_days(401).to_string()),
                                     event("day 400", today.add_days(400).to_string())};
  std::vector<std::string> titles;
  for (const auto& item : upcoming_events(events, settings, today, 10)) {
    titles.push_back(item.title + " " + item.date.to_string());
  }
  EXPECT_EQ(titles, std::vector<std::string>{"day 400 2026-07-15"});
}

TEST_F(EventViews, CalendarMarksFollowListOrderPerDay) {
  std::vector<Event> events = {
      event("weekly span", "2025-03-03", Recurrence::Weekly, "2025-03-12"),
      event("deadline", "2025-03-11"),
  };
  events[1].kind = EventKind::Deadline;
  events[1].focus = true;
  events[1].colour = "#123456";
  // Two weekly occurrences cover each of these days, so the weekly mark appears twice per day. The
  // deadline follows them on the 11th because it comes later in the list, even though it has
  // focus.
  CalendarMarks marks = calendar_marks(events, settings, date("2025-03-10"), date("2025-03-12"));
  // The weekly event sets neither colour nor kind and gets the same colour as a goal.
  const CalendarMark weekly{"#F47B2A", false};
  const CalendarMark deadline{"#123456", true, EventKind::Deadline};
  CalendarMarks expected = {
      {date("2025-03-10"), {weekly, weekly}},
      {date("2025-03-11"), {weekly, weekly, deadline}},
      {date("2025-03-12"), {weekly, weekly}},
  };
  EXPECT_EQ(marks, expected);
}

TEST_F(EventViews, HideGoalsEmptiesAllThree) {
  std::vector<Event> events = {event("focus", "2025-06-12")};
  // With focus set and a date two days ahead, the event would qualify for all three views, so the
  // empty results come from hide_goals alone.
  events[0].focus = true;
  settings.hide_goals = true;
  EXPECT_EQ(focus_event(events, settings, today), std::nullopt);
  EXPECT_TRUE(upcoming_events(events, settings, today, 5).empty());
  EXPECT_TRUE(calendar_marks(events, settings, today, today.add_days(70)).empty());
}

}  // namespace
}  // namespace vt
