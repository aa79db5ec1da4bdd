/*
 * Picks one quote at random for a wallpaper slot and finds quotes again by id. choose_quote
 * gathers pools of pointers to the built-in packs, the store's quotes and the caller's extras,
 * then runs them through Eligibility with ever smaller no-repeat windows until something passes.
 * Two fallbacks without a window follow, and the survivors go into the draw. The lookup by id does
 * not use these filters, so a store or pack quote hidden since it was shown is still found.
 */
#include "content/quotes/quote_choice.h"

#include <algorithm>

#include "content/quotes/quote_packs.h"
#include "content/quotes/quote_text.h"
#include "content/resolutions/resolution_poster.h"

namespace vt {
namespace {

using QuoteRefs = std::vector<const Quote*>;

QuoteRefs refs_of(std::span<const Quote> quotes) {
  QuoteRefs out;
  out.reserve(quotes.size());
  for (const Quote& q : quotes) out.push_back(&q);
  return out;
}

bool contains(std::span<const std::string> list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Everything one call's filter needs besides the window.
struct Eligibility {
  const Settings& settings;
  const Store& store;
  std::uint64_t length_limit;
  std::span<const std::string> recent;

  bool passes(const Quote& q, std::uint64_t window) const {
    if (is_blank_quote_text(q.text)) return false;
    if (contains(store.hidden, q.id)) return false;
    if (quote_length(q.text) > length_limit) return false;
    if (!settings.langs.empty() && !q.lang.empty() && !contains(settings.langs, q.lang))
      return false;
    // Own quotes and resolution lines carry no pack tags, so the tag filter spares them.
    if (!settings.tags.empty() && q.origin != "mine" && q.origin != "resolution" &&
        std::none_of(q.tags.begin(), q.tags.end(),
                     [&](const std::string& t) { return contains(settings.tags, t); }))
      return false;
    if (window > 0) {
      std::span<const std::string> avoided =
          recent.first(std::min<std::size_t>(window, recent.size()));
      if (contains(avoided, q.id)) return false;
    }
    return true;
  }

  QuoteRefs filter(const QuoteRefs& pool, std::uint64_t window) const {
    QuoteRefs out;
    for (const Quote* q : pool)
      if (passes(*q, window)) out.push_back(q);
    return out;
  }
};

}  // namespace

QuoteSlotRule quote_slot_rule(Template template_) {
  switch (template_) {
    case Template::A:
      return {240, false, false};
    case Template::B:
      return {220, false, false};
    case Template::C:
      return {260, false, false};
    case Template::D:
      return {70, true, true};
  }
  return {};
}

std::vector<std::string> recent_quote_ids(const Store& store, std::uint64_t no_repeat) {
  std::size_t n =
      static_cast<std::size_t>(std::min<std::uint64_t>(no_repeat, store.history.size()));
  std::vector<std::string> ids;
  ids.reserve(n);
  for (std::size_t i = 0; i < n; ++i) ids.push_back(store.history[i].quote);
  return ids;
}

// For 5 the list is 5, 2, 1, 0; the closing 0 switches the no-repeat rule off, so a small
// collection can still yield a quote.
std::vector<std::uint64_t> no_repeat_windows(std::uint64_t n) {
  std::vector<std::uint64_t> windows;
  for (std::uint64_t w = n; w > 0; w /= 2) windows.push_back(w);
  windows.push_back(0);
  return windows;
}

std::optional<Quote> choose_quote(const Settings& settings, const Store& store,
                                  std::uint64_t length_limit, bool mottos_allowed,
                                  std::span<const Quote> extra_quotes, RandomState& rng) {
  // The pools. The pack lists must outlive the pointers into them.
  std::vector<Quote> seed = load_seed_pack();
  std::vector<Quote> mottos;
  if (mottos_allowed && settings.mottos) mottos = load_motto_pack();
  QuoteRefs global = refs_of(seed);
  for (const Quote& q : mottos) global.push_back(&q);
  QuoteRefs store_own = refs_of(store.quotes);
  // For the Global source the store's quotes stay out here, so own then holds the extras alone;
  // store_own is kept for the fallback below.
  QuoteRefs own = settings.quote_source == QuoteSource::Global ? QuoteRefs{} : store_own;
  for (const Quote& q : extra_quotes) own.push_back(&q);

  QuoteSource mode = settings.quote_source;
  // Under Global the order would hold only the packs, and the extras would not be tried.
  if (mode == QuoteSource::Global && !extra_quotes.empty()) mode = QuoteSource::Both;
  std::vector<const QuoteRefs*> order;
  switch (mode) {
    case QuoteSource::Global:
      order = {&global};
      break;
    case QuoteSource::Mine:
      order = {&own};
      break;
    case QuoteSource::Both:
      if (own.empty()) {
        order = {&global, &own};
      } else {
        // With a ratio of 3 the own pool goes first in about one call of three, with 1 in every
        // call; raising 0 to 1 also avoids a modulo by zero. The other pool is still tried when
        // the first gives nothing.
        std::uint64_t ratio = std::max<std::uint32_t>(settings.mine_ratio, 1);
        if (next_u64(rng) % ratio == 0)
          order = {&own, &global};
        else
          order = {&global, &own};
      }
      break;
  }

  std::uint64_t max_len = std::max(settings.max_len, kMinQuoteLength);
  std::vector<std::string> recent = recent_quote_ids(store, settings.no_repeat);
  // A user limit of 20 has been raised to 40, which then wins in a slot that takes 70 characters;
  // a user limit of 200 leaves the slot's 70 in force.
  Eligibility rules{settings, store, std::min(length_limit, max_len), recent};

  QuoteRefs used;
  // Both pools are tried at one window before it shrinks, so a fresh quote from the second pool
  // beats a recent one from the first.
  for (std::uint64_t window : no_repeat_windows(recent.size())) {
    for (const QuoteRefs* pool : order) {
      used = rules.filter(*pool, window);
      if (!used.empty()) break;
    }
    if (!used.empty()) break;
  }
  // Reached when even window 0 gave nothing. It brings in the store's quotes for the Global source
  // too; the other filters still hold.
  if (used.empty()) used = rules.filter(store_own, 0);
  if (used.empty()) {
    // Last resort: the packs, but never mottos for a user who asked for own quotes only.
    used = rules.filter(settings.quote_source == QuoteSource::Mine ? refs_of(seed) : global, 0);
  }
  if (used.empty()) return std::nullopt;

  // Favourites stand twice in the draw.
  QuoteRefs expanded;
  expanded.reserve(used.size() * 2);
  for (const Quote* q : used) {
    expanded.push_back(q);
    if (contains(store.favourites, q->id)) expanded.push_back(q);
  }
  // Returns a copy, since seed and mottos are destroyed with this call.
  return *expanded[pick_index(rng, expanded.size())];
}

std::optional<Quote> quote_by_id(std::string_view id, const Store& store, CivilDate today,
                                 WeekStart week_start) {
  if (id.starts_with(kResolutionQuotePrefix))
    return resolution_quote_by_id(store, id, today, week_start);
  for (const Quote& q : store.quotes)
    if (q.id == id) return q;
  // Each pack is parsed only when the sources before it lack the id. The temporary list lives
  // until the loop ends, so the match can be moved out of it.
  for (Quote& q : load_seed_pack())
    if (q.id == id) return std::move(q);
  for (Quote& q : load_motto_pack())
    if (q.id == id) return std::move(q);
  return std::nullopt;
}

std::optional<Quote> quote_by_id_today(std::string_view id, const Store& store,
                                       WeekStart week_start, const Clock& clock) {
  return quote_by_id(id, store, CivilDate::today(clock), week_start);
}

}  // namespace vt
