/*
 * Turns one step into a history item by making a new one, walking the cursor back or copying the
 * current one. A new item fixes its template first, because the length limit of its quotes depends
 * on it, then draws quotes and backgrounds for all slots and enters the front of the history.
 * Stored items instead pass through refresh_history_item, which replaces only stale quotes. Slot 0
 * lives in the item's main fields, slot n in entry n - 1 of its extra lists.
 */
#include "apply/content_choice.h"

#include <algorithm>
#include <vector>

#include "apply/background_choice.h"
#include "apply/poster_look_rotation.h"
#include "content/quotes/quote_choice.h"
#include "content/resolutions/resolution_poster.h"

namespace vt {
namespace {

// At least one, so the front() calls on the drawn quotes and backgrounds have an element even with
// no monitor.
std::size_t slot_count(const TemplateOverrides& overrides) {
  return std::max<std::size_t>(overrides.size(), 1);
}

// A quote for a slot of this template, or the empty text.
std::string draw_quote(const Settings& settings, const Store& scratch, const Store& real,
                       Template tpl, CivilDate today, RandomState& rng) {
  const QuoteSlotRule rule = quote_slot_rule(tpl);
  std::vector<Quote> extras;
  if (rule.resolution_quotes) extras = poster_resolution_quotes(real, settings, today);
  std::optional<Quote> quote =
      choose_quote(settings, scratch, rule.length_limit, rule.mottos_allowed, extras, rng);
  return quote ? std::move(quote->id) : std::string();
}

HistoryItem new_history_item(const Settings& settings, Store& store,
                             const TemplateOverrides& overrides, const Clock& clock,
                             RandomState& rng, const std::filesystem::path& photos_dir) {
  const std::int64_t now = clock.unix_seconds();
  const CivilDate today = CivilDate::of_local(clock.to_local(now));
  // The front of the history, not the item at the cursor: after a walk back, the next template
  // still follows the newest item.
  const HistoryItem* newest = store.history.empty() ? nullptr : &store.history.front();
  HistoryItem item;
  item.template_ = settings.rotate_templates && newest != nullptr ? next_template(newest->template_)
                                                                  : settings.template_;
  if (item.template_ == Template::D) item.look = choose_poster_look(settings, store.history);
  item.at = now;

  // Every draw of a step comes from one state: the quotes of all slots, then the backgrounds.
  const std::size_t slots = slot_count(overrides);
  const QuoteChoiceContext context{overrides, item.template_, settings, today, rng};
  std::vector<std::string> quotes;
  for (std::size_t slot = 0; slot < slots; ++slot)
    quotes.push_back(choose_monitor_quote(context, store, slot, quotes));
  item.quote = quotes.front();
  item.extra_quotes.assign(quotes.begin() + 1, quotes.end());

  if (new_backgrounds_due(settings, store, now, clock)) {
    // Stamped only when backgrounds change; a step that keeps them leaves the hourly or daily wait
    // running from the last real change.
    store.last_photo_at = now;
    std::vector<std::string> avoid;
    // Avoids the main photos of up to four newest items, then each id drawn in this step: with
    // three slots and a long history, the last draw has six entries to avoid.
    for (std::size_t i = 0; i < std::min<std::size_t>(4, store.history.size()); ++i)
      avoid.push_back(store.history[i].photo);
    BackgroundCandidates candidates(settings, photos_dir);
    std::vector<std::string> backgrounds;
    for (std::size_t slot = 0; slot < slots; ++slot) {
      std::string id = choose_background_id(settings, rng, avoid, candidates);
      avoid.push_back(id);
      backgrounds.push_back(std::move(id));
    }
    item.photo = backgrounds.front();
    item.extra_photos.assign(backgrounds.begin() + 1, backgrounds.end());
  } else {
    // newest is not null here, since an empty history makes new backgrounds due.
    item.photo = newest->photo;
    item.extra_photos = newest->extra_photos;
  }

  store.history.insert(store.history.begin(), item);
  if (store.history.size() > kHistoryLimit) store.history.resize(kHistoryLimit);
  store.cursor = 0;
  return item;
}

}  // namespace

Template slot_template(const TemplateOverrides& overrides, std::size_t slot,
                       Template item_template) {
  if (slot < overrides.size() && overrides[slot]) return *overrides[slot];
  return item_template;
}

std::string choose_monitor_quote(const QuoteChoiceContext& context, const Store& store,
                                 std::size_t slot, std::span<const std::string> avoid) {
  // Each avoided id goes to the front of a scratch history, so the no-repeat window, however
  // far it narrows, still starts with the ids of this step.
  Store scratch = store;
  // Later ids land in front of earlier ones: avoiding a, then b gives b, a, then the stored
  // history. Only the copy changes.
  for (const std::string& id : avoid) {
    HistoryItem h;
    h.quote = id;
    scratch.history.insert(scratch.history.begin(), std::move(h));
  }
  return draw_quote(context.settings, scratch, store,
                    slot_template(context.overrides, slot, context.item_template), context.today,
                    context.rng);
}

HistoryItem refresh_history_item(const Settings& settings, Store& store, std::size_t index,
                                 HistoryItem item, const TemplateOverrides& overrides,
                                 const Clock& clock, RandomState& rng) {
  const CivilDate today = CivilDate::today(clock);
  // Counts the slots the item was made with, not the current monitors; slot_template falls back to
  // the item's template for a slot beyond the overrides.
  const std::size_t slots = 1 + item.extra_quotes.size();
  for (std::size_t slot = 0; slot < slots; ++slot) {
    std::string& id = slot == 0 ? item.quote : item.extra_quotes[slot - 1];
    if (!is_stale_resolution_quote(store, settings, id, today)) continue;
    id = draw_quote(settings, store, store, slot_template(overrides, slot, item.template_), today,
                    rng);
    // Written back at once, so the draw for the next stale slot already finds this quote in the
    // history.
    if (index < store.history.size()) {
      HistoryItem& stored = store.history[index];
      if (slot == 0) {
        stored.quote = id;
      } else if (slot <= stored.extra_quotes.size()) {
        stored.extra_quotes[slot - 1] = id;
      }
    }
  }
  return item;
}

HistoryItem choose_history_item(HistoryStep step, const Settings& settings, Store& store,
                                const TemplateOverrides& overrides, const Clock& clock,
                                RandomState& rng, const std::filesystem::path& photos_dir) {
  const std::size_t length = store.history.size();
  // With three items, a cursor of 1 moves to 2, while a cursor of 2 falls through to the redraw
  // below. Testing the cursor by itself first keeps a wrapped addition from passing as a valid
  // index.
  if (step == HistoryStep::Previous && store.cursor < length && store.cursor + 1 < length) {
    store.cursor += 1;
    const auto index = static_cast<std::size_t>(store.cursor);
    return refresh_history_item(settings, store, index, store.history[index], overrides, clock,
                                rng);
  }
  if (step == HistoryStep::Next || length == 0)
    return new_history_item(settings, store, overrides, clock, rng, photos_dir);

  // Same, and Prev at the oldest item: the settings win over the stored template and look in
  // the returned copy only.
  const auto index = static_cast<std::size_t>(std::min<std::uint64_t>(store.cursor, length - 1));
  HistoryItem item = store.history[index];
  if (!settings.rotate_templates) item.template_ = settings.template_;
  // A stored look survives only while looks rotate; an item without one takes the settings' look
  // either way.
  if (item.template_ == Template::D && (!item.look || !settings.poster_rotate))
    item.look = settings.poster_look;
  return refresh_history_item(settings, store, index, std::move(item), overrides, clock, rng);
}

}  // namespace vt
