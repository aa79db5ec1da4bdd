// The id and the order number of a new resolution line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/civil_date.h"
#include "base/clock.h"
#include "model/enum_types.h"
#include "model/resolution.h"

namespace vt {

// "res-{ms}-{n}" with the clock's Unix milliseconds and the first n, from the number of lines
// upward, that no line of the list uses yet.
std::string new_resolution_id(const std::vector<Resolution>& lines, const Clock& clock);

// One past the largest order of the period that holds the date; 0 for an empty period.
std::uint32_t next_resolution_order(const std::vector<Resolution>& lines, Period kind,
                                    CivilDate date, WeekStart week_start);

}  // namespace vt
