// The 30-second check: reminders of a new resolution period, the timed rotation and the
// redraw once the local date changed. It decides from stored instants, so a missed tick
// (sleep, a busy machine) only delays what is due.
#include <cstdint>
#include <optional>

#include "app/app_state.h"
#include "app/tray_platform.h"
#include "app/tray_window.h"
#include "content/resolutions/resolution_reminders.h"

namespace vt {
namespace {

// Seconds between timed changes; none for "off".
std::optional<std::int64_t> rotation_interval_s(Rotation rotation) {
  switch (rotation) {
    case Rotation::Off:
      return std::nullopt;
    case Rotation::M15:
      return 900;
    case Rotation::M30:
      return 1800;
    case Rotation::H1:
      return 3600;
    case Rotation::H3:
      return 10800;
    case Rotation::H8:
      return 28800;
    case Rotation::Daily:
      return 86400;
    case Rotation::Weekly:
      return 604800;
  }
  return std::nullopt;
}

BalloonKind balloon_kind_of(Period kind) {
  switch (kind) {
    case Period::Year:
      return BalloonKind::kYear;
    case Period::Month:
      return BalloonKind::kMonth;
    case Period::Week:
      return BalloonKind::kWeek;
  }
  return BalloonKind::kWeek;
}

void remind_of_new_period(AppState& state, const Settings& settings, const Clock& clock) {
  const CivilDate today = CivilDate::today(clock);
  const int hour = clock.local_now().hour;
  const ReminderCheck check = state.store.with([&](Store& store) {
    ReminderCheck c =
        check_resolution_reminders(store, settings.resolutions, today, hour, settings.week_start);
    if (c.changed) save_store_logged(store);
    return c;
  });
  if (!check.due) return;
  roll_shared_resolution_periods(state, settings.resolutions.carry_over, settings.week_start,
                                 today);
  const PeriodNotice notice = state.store.with([&](const Store& store) {
    return new_period_notice(store, *check.due, today, settings.week_start);
  });
  lock_balloon_kind().set(balloon_kind_of(*check.due));
  show_balloon(notice.title, notice.text);
}

}  // namespace

void scheduler_tick() {
  auto state = app_state();
  if (!state) return;
  if (state->store.with([](const Store& s) { return s.paused; })) return;
  const Clock& clock = *tray_platform().clock;
  const Settings settings = copy_settings(*state);
  remind_of_new_period(*state, settings, clock);

  const std::int64_t last_change_ms = state->last_change.get();
  const CivilDate applied = state->applied_date.get();
  const std::int64_t now_ms = clock.unix_ms();
  const CivilDate today = CivilDate::today(clock);
  const auto interval = rotation_interval_s(settings.rotation);
  WorkerCommand command;
  if (interval && last_change_ms + *interval * 1000 <= now_ms) {
    state->last_change.set(now_ms);
    command = WorkerCommand::Next;
  } else if (applied != today) {
    command = WorkerCommand::Refresh;
  } else {
    return;
  }
  // Set before the worker has applied: a failed redraw is not tried again on every tick.
  state->applied_date.set(today);
  send_worker_command(*state, command);
}

}  // namespace vt
