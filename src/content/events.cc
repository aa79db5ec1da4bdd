/*
 * Works out on which days an event falls, and builds the focus event, the upcoming list and the
 * calendar marks from that. All three return nothing when hide_goals is set, pass over events that
 * is_shown_event refuses, and leave the date work to event_occurrence_days. The clock is not read
 * here: the caller hands in today or the window.
 */
#include "content/events.h"

#include <algorithm>

#include "base/unicode.h"

namespace vt {
namespace {

// Counted from the event's own start, not from the window: a weekly event reaches 1999 * 7 = 13993
// days past its first day, about 38 years.
constexpr int kMaxOccurrences = 2000;
constexpr std::int64_t kMaxSpanDays = 366;

CivilDate occurrence_start(CivilDate start, Recurrence recurrence, int n) {
  switch (recurrence) {
    case Recurrence::Weekly:
      return start.add_days(7LL * n);
    case Recurrence::Biweekly:
      return start.add_days(14LL * n);
    // Counted from the first day each time, so a start on the 31st never drifts: it falls on
    // the last day of shorter months and comes back in long ones (29 February likewise).
    case Recurrence::Monthly:
      return start.add_months(n);
    case Recurrence::Yearly:
      return start.add_years(n);
    case Recurrence::None:
      break;
  }
  return start;
}

UpcomingItem upcoming_item(const Event& event, CivilDate date) {
  return UpcomingItem{event.title, event_colour(event), date, event.focus, event.kind};
}

}  // namespace

std::optional<CivilDate> parse_event_date(std::string_view text) {
  return parse_civil_date(trim_white_space(text));
}

std::vector<CivilDate> event_occurrence_days(const Event& event, CivilDate from, CivilDate to) {
  std::vector<CivilDate> days;
  std::optional<CivilDate> start = parse_event_date(event.date);
  if (!start) return days;
  std::int64_t span = 0;
  if (event.end_date) {
    // An end date that cannot be read leaves the span at 0, so the event lasts one day; the clamp
    // does the same for a negative distance.
    if (std::optional<CivilDate> end = parse_event_date(*event.end_date))
      span = std::clamp<std::int64_t>(days_between(*start, *end), 0, kMaxSpanDays);
  }
  int occurrences = event.recurrence == Recurrence::None ? 1 : kMaxOccurrences;
  for (int n = 0; n < occurrences; ++n) {
    CivilDate first = occurrence_start(*start, event.recurrence, n);
    // Starts only move later as n grows, so the first one past the window ends the search.
    if (first > to) break;
    CivilDate last = first.add_days(span);
    // An occurrence that ended before the window is skipped without ending the loop, as a later
    // one may still reach it.
    if (last < from) continue;
    // Only the part inside the window is listed: 3 to 10 May seen through 5 to 8 May gives the 5th
    // to the 8th.
    for (CivilDate d = std::max(first, from); d <= last && d <= to; d = d.add_days(1))
      days.push_back(d);
  }
  return days;
}

std::string event_colour(const Event& event) {
  // Only the first character is tested here; what follows the "#" is passed on unchecked.
  if (event.colour && !event.colour->empty() && event.colour->front() == '#') return *event.colour;
  switch (event.kind) {
    case EventKind::Deadline:
      return "#FF6183";
    case EventKind::Event:
      return "#74C7FF";
    case EventKind::Goal:
      break;
  }
  return "#F47B2A";
}

bool is_shown_event(const Event& event) {
  return event.show_on_wallpaper && !event.done && !trim_white_space(event.title).empty();
}

std::optional<UpcomingItem> focus_event(std::span<const Event> events, const Settings& settings,
                                        CivilDate today) {
  if (settings.hide_goals) return std::nullopt;
  std::optional<UpcomingItem> best;
  CivilDate horizon = today.add_days(kFocusHorizonDays);
  for (const Event& event : events) {
    if (!event.focus || !is_shown_event(event)) continue;
    std::vector<CivilDate> days = event_occurrence_days(event, today, horizon);
    if (days.empty()) continue;
    // Only a strictly earlier day replaces the current winner: list order breaks ties.
    if (!best || days.front() < best->date) best = upcoming_item(event, days.front());
  }
  return best;
}

std::vector<UpcomingItem> upcoming_events(std::span<const Event> events, const Settings& settings,
                                          CivilDate today, std::size_t limit) {
  std::vector<UpcomingItem> items;
  if (settings.hide_goals) return items;
  CivilDate horizon = today.add_days(kUpcomingHorizonDays);
  for (const Event& event : events) {
    if (!is_shown_event(event)) continue;
    // The first day listed is also the earliest, because occurrences come in order of start and
    // are cut to begin no sooner than today. An event already under way therefore counts as today,
    // and a repeating one is listed once.
    std::vector<CivilDate> days = event_occurrence_days(event, today, horizon);
    if (!days.empty()) items.push_back(upcoming_item(event, days.front()));
  }
  // The sort must be stable so that events with the same day and the same focus flag keep their
  // list order.
  std::stable_sort(items.begin(), items.end(), [](const UpcomingItem& a, const UpcomingItem& b) {
    if (a.date != b.date) return a.date < b.date;
    return a.focus && !b.focus;
  });
  // Cutting comes after sorting, so the limit keeps the earliest events and not the first ones in
  // the list.
  if (items.size() > limit) items.resize(limit);
  return items;
}

CalendarMarks calendar_marks(std::span<const Event> events, const Settings& settings,
                             CivilDate from, CivilDate to) {
  CalendarMarks marks;
  if (settings.hide_goals) return marks;
  for (const Event& event : events) {
    if (!is_shown_event(event)) continue;
    std::string colour = event_colour(event);
    for (CivilDate day : event_occurrence_days(event, from, to))
      marks[day].push_back(CalendarMark{colour, event.focus, event.kind});
  }
  return marks;
}

}  // namespace vt
