// Which quote a wallpaper shows in one monitor slot, and quote ids kept in the history turned
// back into quotes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/civil_date.h"
#include "base/clock.h"
#include "content/random.h"
#include "model/enum_types.h"
#include "model/quote.h"
#include "model/settings.h"
#include "model/store.h"

namespace vt {

// What the apply pipeline passes for a slot of each template: the poster takes short quotes,
// mottos, and the resolution lines flagged for it as extra quotes.
struct QuoteSlotRule {
  std::uint64_t length_limit = 240;
  bool mottos_allowed = false;
  bool resolution_quotes = false;
};
QuoteSlotRule quote_slot_rule(Template template_);

// The user's length limit never goes below this many characters.
inline constexpr std::uint64_t kMinQuoteLength = 40;

// The quote ids of the newest min(no_repeat, history length) history items, newest first.
std::vector<std::string> recent_quote_ids(const Store& store, std::uint64_t no_repeat);

// The no-repeat windows for n recent ids: n, then halved down to 1, then 0 (just 0 for n = 0).
std::vector<std::uint64_t> no_repeat_windows(std::uint64_t n);

// A quote for one slot, or none when no candidate passes the basic filters. Strict rules first
// (the no-repeat window narrowed step by step), then the user's own quotes, then the packs.
// Draws from `rng` 0, 1 or 2 times.
std::optional<Quote> choose_quote(const Settings& settings, const Store& store,
                                  std::uint64_t length_limit, bool mottos_allowed,
                                  std::span<const Quote> extra_quotes, RandomState& rng);

// A "res:" id as its resolution line's quote; otherwise the store's own quote, then the starter
// pack's, then the motto pack's with exactly this id.
std::optional<Quote> quote_by_id(std::string_view id, const Store& store, CivilDate today,
                                 WeekStart week_start);

// `quote_by_id` for today's local date. The week start is the user's, so a resolution line's
// "days left" counts to the end of the week the user sees.
std::optional<Quote> quote_by_id_today(std::string_view id, const Store& store,
                                       WeekStart week_start, const Clock& clock = system_clock());

}  // namespace vt
