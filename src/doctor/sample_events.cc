/*
 * Builds a fixed table of events whose dates all move with the base date, so a picture drawn on
 * any day has past, near and later events to show. Each row goes through sample_event, which fills
 * in the fields that are the same for all of them.
 */
#include "doctor/sample_events.h"

#include <array>
#include <string>

namespace vt {

Event sample_event(CivilDate base, std::string_view id, std::int64_t day_offset,
                   std::string_view title, EventKind kind, bool focus) {
  Event e;
  e.id = std::string(id);
  e.title = std::string(title);
  e.date = base.add_days(day_offset).to_string();
  e.kind = kind;
  e.recurrence = Recurrence::None;
  e.show_on_wallpaper = true;
  e.focus = focus;
  e.done = false;
  return e;
}

std::vector<Event> sample_events(CivilDate base) {
  struct Row {
    std::string_view id;
    std::int64_t offset;
    std::string_view title;
    EventKind kind;
    bool focus;
  };
  // Rows are in date order, and one alone has the focus flag. With a base of 20 March, the -14 row
  // falls on 6 March, +19 on 8 April and +25 on 14 April.
  static constexpr std::array<Row, 8> kRows = {{
      {"s1", -14, "Laravel 13 upgrade", EventKind::Goal, false},
      {"s0", -7, "Team retro", EventKind::Event, false},
      {"s2", 1, "Sprint 14 demo", EventKind::Event, false},
      {"s3", 4, "Invoice run", EventKind::Deadline, false},
      {"s4", 7, "Release freeze v2.0", EventKind::Deadline, false},
      {"s5", 14, "Quarter review", EventKind::Event, false},
      {"s6", 19, "Ship v1.0", EventKind::Goal, true},
      {"s7", 25, "SSL certificate renewal", EventKind::Deadline, false},
  }};
  std::vector<Event> events;
  events.reserve(kRows.size());
  for (const Row& r : kRows) {
    events.push_back(sample_event(base, r.id, r.offset, r.title, r.kind, r.focus));
  }
  return events;
}

}  // namespace vt
