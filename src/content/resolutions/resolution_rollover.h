// Opening new resolution periods: repeat lines come back, unfinished month and week lines move on.
#pragma once

#include "base/civil_date.h"
#include "base/clock.h"
#include "model/enum_types.h"
#include "model/store.h"

namespace vt {

// Opens the current year, month and week as far as `resolutions_turned` has not yet recorded
// them, copying the qualifying lines of the recorded period once. True when the store changed.
bool roll_resolution_periods(Store& store, CivilDate today, WeekStart week_start, bool carry_over,
                             const Clock& clock = system_clock());

}  // namespace vt
