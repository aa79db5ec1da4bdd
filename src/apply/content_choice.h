// What one wallpaper step shows: the history item of every monitor slot (quotes, backgrounds,
// template and poster look), kept in the store's history with its cursor so that Next makes a
// new item, Prev walks back and Same redraws the current one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "apply/managed_monitors.h"
#include "base/civil_date.h"
#include "base/clock.h"
#include "content/random.h"
#include "model/folders.h"
#include "model/settings.h"
#include "model/store.h"

namespace vt {

enum class HistoryStep : std::uint8_t { Next = 0, Previous = 1, Same = 2 };

inline constexpr std::size_t kHistoryLimit = 200;

// The template slot `slot` lays out: its override when it has one, else the item's.
Template slot_template(const TemplateOverrides& overrides, std::size_t slot,
                       Template item_template);

// What every quote slot of one item shares.
struct QuoteChoiceContext {
  const TemplateOverrides& overrides;
  Template item_template;
  const Settings& settings;
  CivilDate today;  // local
  RandomState& rng;
};

// A quote id for one slot, kept clear of `avoid` through the no-repeat rule of quote choice;
// the empty text when no quote can be chosen.
std::string choose_monitor_quote(const QuoteChoiceContext& context, const Store& store,
                                 std::size_t slot, std::span<const std::string> avoid);

// Replaces every quote slot of `item` that names a resolution line no longer current, in the
// returned item and in the stored history entry at `index` (only the slots that entry has).
HistoryItem refresh_history_item(const Settings& settings, Store& store, std::size_t index,
                                 HistoryItem item, const TemplateOverrides& overrides,
                                 const Clock& clock, RandomState& rng);

// The item of one step. Next inserts a new item at the front of the history (cut to 200) and
// sets the cursor to 0; Prev moves the cursor one item older (at the oldest it acts as Same);
// Same redraws the cursor's item with the settings' template and look where rotation is off.
// An empty override list counts as one slot without an override.
HistoryItem choose_history_item(HistoryStep step, const Settings& settings, Store& store,
                                const TemplateOverrides& overrides, const Clock& clock,
                                RandomState& rng,
                                const std::filesystem::path& photos_dir = photos_dir());

}  // namespace vt
