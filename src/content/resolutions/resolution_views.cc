/*
 * Builds the settings page's data from stored lines: a period with its day counts and neighbours,
 * that period with its lines and limit, and a summary of earlier periods. Dates passed in may lie
 * anywhere in a period, as each view first moves them to the period's start. History is made in
 * two steps, first as entries and then as JSON, and nothing here changes the store.
 */
#include "content/resolutions/resolution_views.h"

#include <algorithm>
#include <optional>
#include <string>

#include "content/resolutions/resolution_periods.h"
#include "model/resolution_json.h"

namespace vt {

Json resolution_period_json(Period kind, CivilDate date, CivilDate today, WeekStart week_start) {
  CivilDate start = period_start(kind, date, week_start);
  CivilDate last = period_last_day(kind, start);
  // Both ends count, so a week from the 1st to the 7th has 6 + 1 = 7 days.
  std::int64_t days = days_between(start, last) + 1;
  std::int64_t gone = 0;
  std::int64_t left = 0;
  const char* when = "current";
  if (today < start) {
    when = "ahead";
    left = days;
  } else if (today > last) {
    when = "past";
    gone = days;
  } else {
    // Today counts as gone, not as left. On the 3rd of a week from the 1st to the 7th, gone is 2 +
    // 1 = 3 and left is 4, so the two add up to the 7 days, as they do for past and future
    // periods.
    gone = days_between(start, today) + 1;
    left = days_between(today, last);
  }
  Json out = Json::object();
  out["period"] = std::string(period_name(kind));
  out["start"] = start.to_string();
  out["last"] = last.to_string();
  out["label"] = period_label(kind, start);
  out["year"] = start.year();
  out["days"] = days;
  out["gone"] = gone;
  out["left"] = left;
  out["when"] = when;
  // The day before the start lies in the previous period, whatever its length, so its start is
  // looked up from there.
  out["prev"] = period_start(kind, start.add_days(-1), week_start).to_string();
  out["next"] = next_period_start(kind, start).to_string();
  return out;
}

Json resolutions_view_json(const Store& store, Period kind, CivilDate date, CivilDate today,
                           WeekStart week_start) {
  CivilDate start = period_start(kind, date, week_start);
  Json out = Json::object();
  out["period"] = resolution_period_json(kind, start, today, week_start);
  out["lines"] =
      resolutions_to_json_array(resolutions_in_period(store.resolutions, kind, start, week_start));
  out["limit"] = period_line_limit(kind);
  return out;
}

std::vector<HistoryEntry> resolution_history(const Store& store, Period kind, CivilDate date,
                                             WeekStart week_start) {
  CivilDate current = period_start(kind, date, week_start);
  std::vector<CivilDate> starts;
  for (const Resolution& line : store.resolutions) {
    if (line.period != kind) continue;
    std::optional<CivilDate> start = resolution_period_start(line, week_start);
    // Lines whose start cannot be worked out are left out, as are those of the current and later
    // periods.
    if (start && *start < current) starts.push_back(*start);
  }
  std::sort(starts.begin(), starts.end());
  // `unique` drops only neighbouring duplicates, so the sort must come first. Several lines of one
  // period then give a single entry.
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());

  std::vector<HistoryEntry> entries;
  // Walking the ascending starts backwards gives the newest period first.
  for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
    std::vector<Resolution> lines = resolutions_in_period(store.resolutions, kind, *it, week_start);
    HistoryEntry entry;
    entry.kind = kind;
    entry.start = *it;
    entry.label = period_label(kind, *it);
    entry.year = it->year();
    entry.lines = lines.size();
    entry.done = static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [](const Resolution& l) { return l.done; }));
    entries.push_back(std::move(entry));
  }
  return entries;
}

Json resolution_history_entries_json(const std::vector<HistoryEntry>& entries) {
  Json out = Json::array();
  for (const HistoryEntry& entry : entries) {
    Json e = Json::object();
    e["period"] = std::string(period_name(entry.kind));
    e["start"] = entry.start.to_string();
    e["label"] = entry.label;
    e["year"] = entry.year;
    e["lines"] = entry.lines;
    e["done"] = entry.done;
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace vt
