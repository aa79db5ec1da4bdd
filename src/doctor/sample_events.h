// The eight fixed sample events of the diagnostics, dated relative to a base date; the
// command-line test render uses them too.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/civil_date.h"
#include "model/event.h"

namespace vt {

// An event dated `day_offset` days from the base date: no end date or colour, no recurrence,
// shown on the wallpaper, not done.
Event sample_event(CivilDate base, std::string_view id, std::int64_t day_offset,
                   std::string_view title, EventKind kind, bool focus);

// From two weeks before the base date to 25 days after it; "Ship v1.0" (+19) is the focus event.
std::vector<Event> sample_events(CivilDate base);

}  // namespace vt
