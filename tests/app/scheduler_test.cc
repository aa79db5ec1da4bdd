// The 30-second check over a fixed clock: what it sends, what it records, which balloon it shows.
#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>

#include "app/tray_window.h"
#include "content/resolutions/resolution_periods.h"
#include "tray_fixture.h"

namespace vt {
namespace {

using testdata::TrayFixture;
using W = WorkerCommand;

constexpr std::int64_t kHourMs = 3600 * 1000;

class SchedulerTest : public TrayFixture {
 protected:
  // Assigns to the fixture's clock in place, so the following tick sees the new time without
  // another start. The time is local.
  void at(int y, int mo, int d, int h, int mi, int s) {
    fixed_clock_ = FixedClock::at_local(y, mo, d, h, mi, s);
  }
  // The dates must be valid: the result of from_ymd is dereferenced unchecked.
  CivilDate date(int y, int m, int d) { return *CivilDate::from_ymd(y, m, d); }
  // Counts the icon calls that carry a balloon, since other updates of the icon are recorded in
  // the same list.
  std::size_t balloons() {
    std::size_t n = 0;
    for (const auto& call : icons_.calls()) n += call.data.balloon ? 1 : 0;
    return n;
  }
};

TEST_F(SchedulerTest, HourlyRotationCountsFromTheLastChange) {
  Settings settings;
  settings.rotation = Rotation::H1;
  at(2025, 3, 12, 10, 0, 0);
  start({}, settings, {}, fixed_clock_.unix_ms());
  struct Step {
    int h, m, s;
    std::vector<W> sent;
  };
  // At 10:59:59 the change is 3599 s old, one short of due; at 11:00:00 it is exactly 3600 s old
  // and due. Thirty seconds later the count has started anew. `sent()` gives what came since its
  // last call, so a repeated Next would show.
  const Step steps[] = {{10, 59, 59, {}}, {11, 0, 0, {W::Next}}, {11, 0, 30, {}}};
  for (const Step& step : steps) {
    at(2025, 3, 12, step.h, step.m, step.s);
    scheduler_tick();
    EXPECT_EQ(sent(), step.sent) << step.h << ":" << step.m << ":" << step.s;
  }
  // The next change counts from the check that sent it.
  EXPECT_EQ(state_->last_change.get(), FixedClock::at_local(2025, 3, 12, 11, 0, 0).unix_ms());
}

TEST_F(SchedulerTest, DayChangeRedrawsOnceAndRotationWinsOverIt) {
  struct Case {
    const char* name;
    Rotation rotation;
    std::int64_t last_change_ago_ms;
    std::vector<std::vector<W>> ticks;  // at 23:59:50, 00:00:10, 00:00:40
  };
  // With H8 the last change is 8 h less 15 s old at 23:59:50, so it falls due at 00:00:05 and the
  // tick at 00:00:10 sees both reasons. It sends Next alone, as a new wallpaper carries the new
  // date anyway. With H1 the rotation fires before midnight and starts counting again, so the date
  // change gets its own Refresh.
  const Case cases[] = {
      {"off", Rotation::Off, 10 * kHourMs, {{}, {W::Refresh}, {}}},
      {"rotation due at the date change", Rotation::H8, 8 * kHourMs - 15000, {{}, {W::Next}, {}}},
      {"rotation before midnight", Rotation::H1, 10 * kHourMs, {{W::Next}, {W::Refresh}, {}}},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.rotation = c.rotation;
    at(2025, 3, 12, 23, 59, 50);
    start({}, settings, date(2025, 3, 12), fixed_clock_.unix_ms() - c.last_change_ago_ms);
    const int times[][4] = {{12, 23, 59, 50}, {13, 0, 0, 10}, {13, 0, 0, 40}};
    for (std::size_t i = 0; i < 3; ++i) {
      at(2025, 3, times[i][0], times[i][1], times[i][2], times[i][3]);
      scheduler_tick();
      EXPECT_EQ(sent(), c.ticks[i]) << c.name << " tick " << i;
    }
    // The new date is recorded in each case, also when Next took the place of Refresh; otherwise
    // the third tick would redraw again.
    EXPECT_EQ(state_->applied_date.get(), date(2025, 3, 13)) << c.name;
  }
}

TEST_F(SchedulerTest, PausedDoesNothingEvenWithAReminderAndADateChangeDue) {
  Settings settings;
  settings.rotation = Rotation::M15;
  Store store;
  store.paused = true;
  store.resolutions_reminded = {{"week", "2025-03-02"}};
  at(2025, 3, 9, 9, 0, 0);  // a Sunday: this week starts today
  // Everything is due at once: the last change is at 0, the applied date is yesterday's and the
  // recorded week is the previous one.
  start(store, settings, date(2025, 3, 8), 0);
  scheduler_tick();
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(balloons(), 0u);
  // The old records must stay, or the pause would use up the reminder and the redraw.
  EXPECT_EQ(state_->store.get().resolutions_reminded.at("week"), "2025-03-02");
  EXPECT_EQ(state_->applied_date.get(), date(2025, 3, 8));
}

TEST_F(SchedulerTest, ANewWeekShowsOneBalloonWhenItsReminderIsOn) {
  // With the reminder off the week is still recorded, but no balloon appears and its kind stays as
  // it was.
  for (const bool remind : {true, false}) {
    Settings settings;
    settings.resolutions.remind.week = remind;
    Store store;
    // Year and month are already recorded for 9 March, which leaves the week as the one period
    // that has changed.
    store.resolutions_reminded = {
        {"year", "2025-01-01"}, {"month", "2025-03-01"}, {"week", "2025-03-02"}};
    at(2025, 3, 9, 9, 0, 0);
    start(store, settings);
    // Drops the icon calls made by the start, so that the first call below is the balloon.
    icons_.clear_calls();
    // The kind outlives a round of this loop, so it is put back before each one.
    lock_balloon_kind().set(BalloonKind::kInitial);
    scheduler_tick();
    // The second check must add nothing; the count below would be 2 if the first had not recorded
    // the week.
    scheduler_tick();
    ASSERT_EQ(balloons(), remind ? 1u : 0u) << remind;
    if (remind) {
      const NotifyIconData data = icons_.calls()[0].data;
      EXPECT_EQ(data.balloon_title, "Week 11 starts today");
      EXPECT_EQ(data.balloon_text, "What is this week for? Click to write it down.");
      EXPECT_EQ(lock_balloon_kind().get(), BalloonKind::kWeek);
    } else {
      EXPECT_EQ(lock_balloon_kind().get(), BalloonKind::kInitial);
    }
    // Recorded, and saved, so a restart does not remind again.
    EXPECT_EQ(load_store().resolutions_reminded.at("week"), "2025-03-09") << remind;
    EXPECT_TRUE(sent().empty());
  }
}

// Local time is set back an hour in the night: an hourly rotation still fires 3600 s after the
// last change, not when the wall clock shows an hour later.
TEST_F(SchedulerTest, HourlyRotationAcrossTheFallBackNight) {
  const char* old_tz = std::getenv("TZ");
  // Copied before TZ is changed, because setenv may invalidate the text that getenv pointed to.
  // Afterwards `old_tz` serves just to tell whether the variable was set.
  const std::string saved = old_tz ? old_tz : "";
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  testdata::ZoneClock zone;
  clock_ = &zone;
  SetUp();  // the platform takes the zone clock

  // 02:30 summer time on 26 October 2025 (00:30 UTC); an hour later it is 02:30 winter time.
  const std::int64_t change = 1761438600LL * 1000;
  zone.ms = change;
  Settings settings;
  settings.rotation = Rotation::H1;
  start({}, settings, {}, change);
  zone.ms = change + kHourMs - 1000;
  scheduler_tick();
  EXPECT_TRUE(sent().empty());
  zone.ms = change + kHourMs;
  // The wall clock shows hour 2 again although 3600 s have passed, so a rotation that compared
  // local times would not fire here.
  EXPECT_EQ(zone.local_now().hour, 2);
  scheduler_tick();
  EXPECT_EQ(sent(), (std::vector<W>{W::Next}));

  // An unset variable is removed again, not set to an empty text, which would select UTC for the
  // tests that follow.
  if (old_tz) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace
}  // namespace vt
