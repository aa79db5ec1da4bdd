/*
 * Decides whether a new period is to be announced today, and words the announcement. The check
 * compares each kind's current start with the text kept in `resolutions_reminded` and overwrites
 * it when they differ, so a second call on the same day finds nothing new. The notice is built
 * separately, from one kind and the lines already stored for its period.
 */
#include "content/resolutions/resolution_reminders.h"

#include <fmt/format.h>

#include "content/resolutions/resolution_periods.h"

namespace vt {
ReminderCheck check_resolution_reminders(Store& store, const ResolutionSettings& settings,
                                         CivilDate today, int hour, WeekStart week_start) {
  ReminderCheck result;
  // Nothing is recorded before six, so an announcement due today is still pending then.
  if (hour < 6) return result;
  for (Period kind : kAllPeriods) {
    CivilDate start = period_start(kind, today, week_start);
    std::string text = start.to_string();
    std::string name(period_name(kind));
    auto it = store.resolutions_reminded.find(name);
    bool existed = it != store.resolutions_reminded.end();
    if (existed && it->second == text) continue;
    store.resolutions_reminded[name] = text;
    result.changed = true;
    // The record is written even for a kind that is not due, so a week starting Monday but first
    // checked on Tuesday is stored and never announced.
    bool due = existed && start == today && settings.enabled && period_flag(settings.remind, kind);
    if (due && !result.due) result.due = kind;
  }
  return result;
}

PeriodNotice new_period_notice(const Store& store, Period kind, CivilDate today,
                               WeekStart week_start) {
  CivilDate start = period_start(kind, today, week_start);
  std::size_t n = resolutions_in_period(store.resolutions, kind, start, week_start).size();
  std::string_view name = period_name(kind);
  PeriodNotice notice;
  notice.title = fmt::format("{} starts today", period_label(kind, start));
  if (n == 0) {
    notice.text = fmt::format("What is this {} for? Click to write it down.", name);
  } else if (n == 1) {
    notice.text = fmt::format("1 line on the list already. Click to plan the {}.", name);
  } else {
    notice.text = fmt::format("{} lines on the list already. Click to plan the {}.", n, name);
  }
  return notice;
}

}  // namespace vt
