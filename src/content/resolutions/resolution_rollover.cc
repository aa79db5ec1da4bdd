/*
 * Opens new periods by copying lines out of the last recorded one. For each kind the mark in
 * `resolutions_turned` names the period opened last; when the current start is later, qualifying
 * lines are appended to the store as new lines and the mark moves on. The old lines stay as they
 * were, and the moved mark keeps a second call from copying again.
 */
#include "content/resolutions/resolution_rollover.h"

#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "content/resolutions/resolution_ids.h"
#include "content/resolutions/resolution_periods.h"

namespace vt {
namespace {

// Titles differing only in case or outer white space count as the same line.
std::string title_key(const std::string& title) { return to_lower(trim_white_space(title)); }

void copy_into_period(Store& store, Period kind, CivilDate old, CivilDate current,
                      WeekStart week_start, bool carry_over, const Clock& clock) {
  std::vector<Resolution> present =
      resolutions_in_period(store.resolutions, kind, current, week_start);
  std::set<std::string> taken;
  for (const Resolution& line : present) taken.insert(title_key(line.title));
  // The limit counts the period's lines, copies included, not its distinct titles: a period
  // holding two lines of one title must not be filled past its limit.
  std::size_t held = present.size();
  const std::size_t limit = period_line_limit(kind);
  std::uint32_t order = next_resolution_order(store.resolutions, kind, current, week_start);
  const bool may_carry = kind != Period::Year && carry_over;
  const std::string start_text = current.to_string();

  for (const Resolution& candidate :
       resolutions_in_period(store.resolutions, kind, old, week_start)) {
    // Repeat lines come along whether done or not; others only when unfinished, with carry-over
    // on, and never from year to year.
    if (!candidate.repeat && !(may_carry && !candidate.done)) continue;
    std::string key = title_key(candidate.title);
    // `taken` also grows with the copies made here, so two old lines of one title give one copy.
    // With a limit of 5 and 4 lines held, one copy fits and the later candidates are dropped.
    if (taken.contains(key) || held >= limit) continue;
    Resolution line;
    line.id = new_resolution_id(store.resolutions, clock);
    line.period = candidate.period;
    line.start = start_text;
    line.title = candidate.title;
    line.target = candidate.target;
    // A repeat line starts again from 0, while a carried one keeps its progress: 3 of 5 stays 3.
    line.count = candidate.repeat ? 0 : candidate.count;
    line.done = false;
    line.repeat = candidate.repeat;
    line.poster = candidate.poster;
    line.order = order;
    line.source = candidate.source;
    store.resolutions.push_back(std::move(line));
    // At the largest value the order stays put, since wrapping to 0 would sort later copies first.
    if (order < std::numeric_limits<std::uint32_t>::max()) ++order;
    ++held;
    taken.insert(std::move(key));
  }
}

}  // namespace

bool roll_resolution_periods(Store& store, CivilDate today, WeekStart week_start, bool carry_over,
                             const Clock& clock) {
  bool changed = false;
  for (Period kind : kAllPeriods) {
    CivilDate current = period_start(kind, today, week_start);
    std::string name(period_name(kind));
    auto it = store.resolutions_turned.find(name);
    std::optional<CivilDate> mark;
    if (it != store.resolutions_turned.end()) mark = read_date_text(it->second);
    if (mark) {
      // A turned mark names its period as a line's stored start does.
      CivilDate old = stored_period_start(kind, *mark, week_start);
      // An equal or later mark is left alone, so a clock set back neither copies lines nor
      // rewrites the mark.
      if (old >= current) continue;
      copy_into_period(store, kind, old, current, week_start, carry_over, clock);
    }
    // Without a readable mark nothing is copied, and the current period is only recorded.
    store.resolutions_turned[name] = current.to_string();
    changed = true;
  }
  return changed;
}

}  // namespace vt
