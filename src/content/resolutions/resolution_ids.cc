/*
 * Picks an id and an order number for a line about to be added, so both must be computed before
 * the line joins the list.
 */
#include "content/resolutions/resolution_ids.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "content/resolutions/resolution_periods.h"

namespace vt {

std::string new_resolution_id(const std::vector<Resolution>& lines, const Clock& clock) {
  std::int64_t ms = clock.unix_ms();
  // With res-9-1 and res-9-2 left at millisecond 9, n starts at 2, finds it taken and settles on
  // 3. A finite list cannot use every n, so the loop ends.
  for (std::uint64_t n = lines.size();; ++n) {
    std::string id = fmt::format("res-{}-{}", ms, n);
    bool used = std::any_of(lines.begin(), lines.end(),
                            [&](const Resolution& line) { return line.id == id; });
    if (!used) return id;
  }
}

std::uint32_t next_resolution_order(const std::vector<Resolution>& lines, Period kind,
                                    CivilDate date, WeekStart week_start) {
  std::vector<Resolution> period =
      resolutions_in_period(lines, kind, period_start(kind, date, week_start), week_start);
  if (period.empty()) return 0;
  // The lines come sorted by order, so the last has the largest.
  std::uint32_t largest = period.back().order;
  // A stored order at the top of the range keeps the new line last instead of wrapping to 0.
  if (largest == std::numeric_limits<std::uint32_t>::max()) return largest;
  return largest + 1;
}

}  // namespace vt
