// Whether a new year, month or week began today and is to be announced, and the balloon's words.
#pragma once

#include <optional>
#include <string>

#include "base/civil_date.h"
#include "model/enum_types.h"
#include "model/settings_blocks.h"
#include "model/store.h"

namespace vt {

struct ReminderCheck {
  bool changed = false;       // `resolutions_reminded` was written
  std::optional<Period> due;  // the first kind to announce, in the order year, month, week

  friend bool operator==(const ReminderCheck&, const ReminderCheck&) = default;
};

// From 06:00 local time on, records the current period starts in `resolutions_reminded` and
// names a kind whose period began today and had been recorded before.
ReminderCheck check_resolution_reminders(Store& store, const ResolutionSettings& settings,
                                         CivilDate today, int hour, WeekStart week_start);

struct PeriodNotice {
  std::string title;
  std::string text;

  friend bool operator==(const PeriodNotice&, const PeriodNotice&) = default;
};

PeriodNotice new_period_notice(const Store& store, Period kind, CivilDate today,
                               WeekStart week_start);

}  // namespace vt
