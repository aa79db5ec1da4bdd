// Resolution lines on the poster: shown as quotes with the id "res:" and the line's id.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/civil_date.h"
#include "model/enum_types.h"
#include "model/quote.h"
#include "model/resolution.h"
#include "model/settings.h"
#include "model/store.h"

namespace vt {

inline constexpr std::string_view kResolutionQuotePrefix = "res:";

// The line as a quote: its title, with "My {year} resolution · {progress}" as the author.
Quote resolution_as_quote(const Resolution& line, CivilDate today, WeekStart week_start);

// The quote of a "res:" id: the first line with the id after the prefix, whatever its period or
// flags; none when the id has no such prefix or no line has it.
std::optional<Quote> resolution_quote_by_id(const Store& store, std::string_view id,
                                            CivilDate today, WeekStart week_start);

// In store order, the lines flagged for the poster that are open and in their current period;
// empty when resolutions are off or goals are hidden.
std::vector<Quote> poster_resolution_quotes(const Store& store, const Settings& settings,
                                            CivilDate today);

// True for a "res:" id that no longer names a line the poster would be offered.
bool is_stale_resolution_quote(const Store& store, const Settings& settings, std::string_view id,
                               CivilDate today);

}  // namespace vt
