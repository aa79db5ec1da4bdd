// The settings page's views of resolution lines: one period, its lines, and the past periods.
// JSON values of the value tree, whose objects keep their keys sorted.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/civil_date.h"
#include "model/enum_types.h"
#include "model/json_reader.h"
#include "model/store.h"

namespace vt {

// {"period", "start", "last", "label", "year", "days", "gone", "left", "when", "prev", "next"} of
// the period of the kind that holds the date, with "when" "past", "current" or "ahead" as seen
// from today.
Json resolution_period_json(Period kind, CivilDate date, CivilDate today, WeekStart week_start);

// {"period": the period object, "lines": its lines by order, "limit": 7 or 5}.
Json resolutions_view_json(const Store& store, Period kind, CivilDate date, CivilDate today,
                           WeekStart week_start);

// One past period that held lines.
struct HistoryEntry {
  Period kind = Period::Week;
  CivilDate start;
  std::string label;
  int year = 0;
  std::size_t lines = 0;
  std::size_t done = 0;

  friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
};

// The periods of the kind before the one holding the date that hold lines, newest first.
std::vector<HistoryEntry> resolution_history(const Store& store, Period kind, CivilDate date,
                                             WeekStart week_start);
// [{"period", "start", "label", "year", "lines", "done"}, ...] in the list's order.
Json resolution_history_entries_json(const std::vector<HistoryEntry>& entries);

}  // namespace vt
