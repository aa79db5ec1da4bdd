// The user's dated goals, deadlines and events as a wallpaper shows them: the focus event, the
// upcoming list and the marks of the month calendar.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/civil_date.h"
#include "model/event.h"
#include "model/settings.h"

namespace vt {

// One entry of the upcoming list, and the form of the focus event.
struct UpcomingItem {
  std::string title;   // as stored, not trimmed
  std::string colour;  // `event_colour`
  CivilDate date;      // the first day of the window that the event covers
  bool focus = false;
  EventKind kind = EventKind::Goal;

  friend bool operator==(const UpcomingItem&, const UpcomingItem&) = default;
};

// One event's mark on one calendar day.
struct CalendarMark {
  std::string colour;
  bool focus = false;
  // Lets the renderer fall back to the kind's own colour when the user's colour is refused.
  EventKind kind = EventKind::Goal;

  friend bool operator==(const CalendarMark&, const CalendarMark&) = default;
};

// Marks per day, days ascending; within a day in the events' list order.
using CalendarMarks = std::map<CivilDate, std::vector<CalendarMark>>;

// How far ahead the focus event and the upcoming list look, in days.
inline constexpr std::int64_t kFocusHorizonDays = 4000;
inline constexpr std::int64_t kUpcomingHorizonDays = 400;

// A "%Y-%m-%d" date, white space around it allowed; none unless it is a real calendar day.
std::optional<CivilDate> parse_event_date(std::string_view text);

// Every day of [from, to] that the event covers, occurrence by occurrence (a day covered by two
// occurrences comes twice). At most 2000 occurrences of at most 367 days are considered.
std::vector<CivilDate> event_occurrence_days(const Event& event, CivilDate from, CivilDate to);

// The event's own colour when it begins with "#", else the colour of its kind.
std::string event_colour(const Event& event);

// Shown on the wallpaper, not done, with a title that is not blank.
bool is_shown_event(const Event& event);

// The focus event with the earliest day from today on (the first in list order among equals).
std::optional<UpcomingItem> focus_event(std::span<const Event> events, const Settings& settings,
                                        CivilDate today);

// The first `limit` shown events by their first day from today on; focus first among equals.
std::vector<UpcomingItem> upcoming_events(std::span<const Event> events, const Settings& settings,
                                          CivilDate today, std::size_t limit);

// The marks of every shown event on the days of [from, to] it covers.
CalendarMarks calendar_marks(std::span<const Event> events, const Settings& settings,
                             CivilDate from, CivilDate to);

}  // namespace vt
