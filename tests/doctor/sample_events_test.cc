/*
 * Pins the full list of sample events made for a given base date, including their order, ids,
 * titles, kinds and default fields. The base is late in December, so the later dates have to carry
 * over into the next year.
 */
#include "doctor/sample_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt {
namespace {

TEST(SampleEvents, EightEventsAroundTheBaseDate) {
  const CivilDate base = *CivilDate::from_ymd(2026, 12, 20);
  const std::vector<Event> events = sample_events(base);
  std::vector<std::string> rows;
  for (const Event& e : events) {
    rows.push_back(e.id + " " + e.date + " " + e.title + (e.focus ? " (focus)" : ""));
    EXPECT_FALSE(e.end_date);
    EXPECT_FALSE(e.colour);
    EXPECT_EQ(e.recurrence, Recurrence::None);
    EXPECT_TRUE(e.show_on_wallpaper);
    EXPECT_FALSE(e.done);
  }
  // Rows are in date order, not id order, with offsets from -14 to +25 days: December 20 plus 14
  // gives January 3.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "s1 2026-12-06 Laravel 13 upgrade",
                      "s0 2026-12-13 Team retro",
                      "s2 2026-12-21 Sprint 14 demo",
                      "s3 2026-12-24 Invoice run",
                      "s4 2026-12-27 Release freeze v2.0",
                      "s5 2027-01-03 Quarter review",
                      "s6 2027-01-08 Ship v1.0 (focus)",
                      "s7 2027-01-14 SSL certificate renewal",
                  }));
  // Positions follow the sorted list, so events[1] is s0.
  EXPECT_EQ(events[3].kind, EventKind::Deadline);
  EXPECT_EQ(events[1].kind, EventKind::Event);
  EXPECT_EQ(events[6].kind, EventKind::Goal);
}

}  // namespace
}  // namespace vt
