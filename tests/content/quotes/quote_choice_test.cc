/*
 * Checks how one quote is drawn from the starter pack, the mottos, the user's own quotes and extra
 * resolution lines, and how an id is turned back into a quote. Most tests fill an Inputs, call
 * choose_quote many times on one running random state and compare the set of ids drawn with the
 * set expected. The choice takes three stages that the tests separate: which pool goes first,
 * which quotes pass the filters, and how far the recent history is avoided. Other tests predict
 * the random state itself, so the number and order of draws are part of what is checked.
 */
#include "content/quotes/quote_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "content/quotes/quote_packs.h"
#include "content/quotes/quote_text.h"
#include "content/resolutions/resolution_periods.h"
#include "content/resolutions/resolution_poster.h"

namespace vt {
namespace {

using Ids = std::set<std::string>;

// A fixed start value makes the draws the same on every run, so the tests that count shares cannot
// pass one time and fail the next.
constexpr std::uint64_t kSeed = 0x5EED5EED5EED5EEDULL;

Quote own(std::string id, std::string lang = "en", std::vector<std::string> tags = {}) {
  Quote q;
  q.id = id;
  // Putting the id in the text keeps texts distinct. With the ids used here they stay below 40
  // characters ("Own quote mine-000000000001" has 27), so no length limit in the tables removes
  // them.
  q.text = "Own quote " + id;
  q.author = "Me";
  q.lang = std::move(lang);
  q.tags = std::move(tags);
  q.origin = "mine";
  return q;
}

Quote res_line(std::string line_id) {
  Quote q;
  q.id = "res:" + line_id;
  q.text = "Ship the " + line_id;
  q.origin = "resolution";
  q.verified = true;
  return q;
}

// The front of the history is the newest item. Ids are appended in the order given, so a second
// call on the same store would add older items.
void push_history(Store& store, std::vector<std::string> newest_first) {
  for (auto& id : newest_first) {
    HistoryItem item;
    item.quote = id;
    store.history.push_back(item);
  }
}

// One choice's inputs; the table rows change what they test.
struct Inputs {
  Settings settings;
  Store store;
  std::uint64_t limit = 240;
  bool mottos = false;
  std::vector<Quote> extra;
};

// Every id chosen over many calls from one fixed-seed state ("none" for no quote), with how often.
std::map<std::string, int> tally(const Inputs& in, int calls) {
  // The state runs on from call to call, while settings and store stay as they are. No drawn quote
  // enters the history, so every call faces the same candidates.
  RandomState rng{kSeed};
  std::map<std::string, int> seen;
  for (int i = 0; i < calls; ++i) {
    auto q = choose_quote(in.settings, in.store, in.limit, in.mottos, in.extra, rng);
    ++seen[q ? q->id : "none"];
  }
  return seen;
}

// Callers over pack-sized candidate lists ask for enough calls for every member to come up.
Ids chosen(const Inputs& in, int calls = 200) {
  // Comparing this set checks both ways: nothing unexpected was drawn and nothing expected was
  // left out. The second needs enough calls. With 50 equally likely quotes and 800 calls, a given
  // one stays undrawn with a chance of about 0.98 to the power 800, or one in ten million.
  Ids out;
  for (const auto& [id, n] : tally(in, calls)) out.insert(id);
  return out;
}

// Ids of pack quotes that pass a predicate.
template <class P>
Ids pack_ids(const std::vector<Quote>& pack, P&& keep) {
  Ids out;
  for (const Quote& q : pack)
    if (keep(q)) out.insert(q.id);
  return out;
}

class QuoteChoice : public ::testing::Test {
 protected:
  std::vector<Quote> seed = load_seed_pack();
  std::vector<Quote> mottos = load_motto_pack();
  // The pointers lead into the two vectors above, so neither may grow or be reassigned after
  // SetUp. If an id stood in both packs, the motto would win.
  std::map<std::string, const Quote*> by_id;
  void SetUp() override {
    for (const Quote& q : seed) by_id[q.id] = &q;
    for (const Quote& q : mottos) by_id[q.id] = &q;
  }
  const Quote* pack_quote(const std::string& id) {
    auto it = by_id.find(id);
    return it == by_id.end() ? nullptr : it->second;
  }
};

TEST_F(QuoteChoice, SourcesAndPools) {
  Ids seeds = pack_ids(seed, [](const Quote&) { return true; });
  Ids short_seeds = pack_ids(seed, [](const Quote& q) { return quote_length(q.text) <= 70; });
  Ids short_all = short_seeds;
  // Mottos join without a length check, so the expected set is right only while every motto fits
  // the limit of 70.
  for (const Quote& q : mottos) short_all.insert(q.id);
  Ids own_ids = {"mine-000000000001", "mine-000000000002"};

  // Ratio 1 puts the own pool first on every draw, which is why the rows with Both can expect own
  // ids alone; with ratio 3 starter quotes would come up too. Extras turn Global into such a mix,
  // but the store's own quotes stay out of it, while under Mine both kinds are drawn.
  struct Row {
    const char* name;
    QuoteSource source;
    std::uint32_t ratio;
    bool own_quotes;
    bool extras;
    bool mottos_allowed;
    bool mottos_on;
    std::uint64_t limit;
    Ids expected;  // exactly the ids drawn over the calls
  } rows[] = {
      {"global: starter pack only", QuoteSource::Global, 3, true, false, false, true, 260, seeds},
      {"global poster: mottos join", QuoteSource::Global, 3, true, false, true, true, 70,
       short_all},
      {"global poster, mottos off", QuoteSource::Global, 3, true, false, true, false, 70,
       short_seeds},
      {"mine: own quotes only", QuoteSource::Mine, 3, true, false, true, true, 240, own_ids},
      {"mine without own quotes: starter, never mottos", QuoteSource::Mine, 3, false, false, true,
       true, 70, short_seeds},
      {"both, ratio 1: own first, always", QuoteSource::Both, 1, true, false, false, true, 240,
       own_ids},
      {"both, ratio 0 counts as 1", QuoteSource::Both, 0, true, false, false, true, 240, own_ids},
      {"both, no own quotes: global first", QuoteSource::Both, 1, false, false, false, true, 240,
       seeds},
      {"global with extras counts as both; own pool is the extras",
       QuoteSource::Global,
       1,
       true,
       true,
       true,
       true,
       70,
       {"res:week", "res:month"}},
      {"mine with extras: store quotes and extras",
       QuoteSource::Mine,
       3,
       true,
       true,
       true,
       true,
       70,
       {"mine-000000000001", "mine-000000000002", "res:week", "res:month"}},
  };
  for (const Row& r : rows) {
    Inputs in;
    in.settings.quote_source = r.source;
    in.settings.mine_ratio = r.ratio;
    in.settings.mottos = r.mottos_on;
    // With no history window and a max_len above every limit in the table, only the pool rules and
    // the row's own limit decide.
    in.settings.no_repeat = 0;
    in.settings.max_len = 500;
    if (r.own_quotes) in.store.quotes = {own("mine-000000000001"), own("mine-000000000002")};
    if (r.extras) in.extra = {res_line("week"), res_line("month")};
    in.limit = r.limit;
    in.mottos = r.mottos_allowed;
    EXPECT_EQ(chosen(in, 800), r.expected) << r.name;
  }
}

TEST_F(QuoteChoice, MineRatioSharesTheDraws) {
  Inputs in;
  in.settings.quote_source = QuoteSource::Both;
  in.settings.mine_ratio = 3;
  in.settings.no_repeat = 0;
  in.store.quotes = {own("mine-000000000001")};
  auto seen = tally(in, 2000);
  // Own first on one draw in three; the own pool has one quote.
  EXPECT_NEAR(seen["mine-000000000001"] / 2000.0, 1.0 / 3, 0.03);
}

TEST_F(QuoteChoice, FiltersLanguagesTagsLengthHidden) {
  Ids bn_seeds = pack_ids(seed, [](const Quote& q) { return q.lang == "bn"; });
  Ids debugging = pack_ids(seed, [](const Quote& q) {
    return std::count(q.tags.begin(), q.tags.end(), "debugging") > 0;
  });
  Ids within_40 = pack_ids(seed, [](const Quote& q) { return quote_length(q.text) <= 40; });
  Ids within_70 = pack_ids(seed, [](const Quote& q) { return quote_length(q.text) <= 70; });
  // The count must hold before the first element is read. Hiding that one leaves three Bengali
  // quotes for the rows that use bn_but_hidden.
  ASSERT_EQ(bn_seeds.size(), 4u);
  std::string hidden_bn = *bn_seeds.begin();
  Ids bn_but_hidden = bn_seeds;
  bn_but_hidden.erase(hidden_bn);

  struct Row {
    const char* name;
    QuoteSource source;
    // An empty list switches this filter off, and so does an empty tag list. Languages and hidden
    // ids bind own quotes too, but tags do not. When no quote of the chosen source passes, the
    // other one is tried before giving up: Global falls back to own quotes, Mine to the starter
    // pack.
    std::vector<std::string> langs;
    std::vector<std::string> tags;
    // The limit in force is the smaller of the caller's limit and max_len, after max_len has been
    // raised to at least 40. So 10 with 260 gives 40, and 500 with 70 gives 70.
    std::uint64_t max_len;
    std::uint64_t limit;
    std::vector<Quote> own_quotes;
    std::vector<std::string> hidden;
    Ids expected;
  } rows[] = {
      {"language filter", QuoteSource::Global, {"bn"}, {}, 500, 260, {}, {}, bn_seeds},
      {"hidden never chosen",
       QuoteSource::Global,
       {"bn"},
       {},
       500,
       260,
       {},
       {hidden_bn},
       bn_but_hidden},
      {"empty language passes any filter",
       QuoteSource::Mine,
       {"bn"},
       {},
       500,
       260,
       {own("mine-00000000000e", "")},
       {},
       {"mine-00000000000e"}},
      {"packs excluded: the own quotes answer before none",
       QuoteSource::Global,
       {"de"},
       {},
       500,
       260,
       {own("mine-0000000000de", "de"), own("mine-0000000000e1")},
       {},
       {"mine-0000000000de"}},
      {"nothing passes: none",
       QuoteSource::Global,
       {"xx"},
       {},
       500,
       260,
       {own("mine-0000000000e1")},
       {},
       {"none"}},
      {"tags bind pack quotes",
       QuoteSource::Global,
       {},
       {"debugging"},
       500,
       260,
       {own("mine-00000000000a", "en", {"other"})},
       {},
       debugging},
      {"own quotes pass whatever their tags",
       QuoteSource::Mine,
       {},
       {"debugging"},
       500,
       260,
       {own("mine-00000000000a", "en", {"other"}), own("mine-00000000000b")},
       {},
       {"mine-00000000000a", "mine-00000000000b"}},
      {"max_len below 40 allows 40", QuoteSource::Global, {}, {}, 10, 260, {}, {}, within_40},
      {"the caller's limit wins over max_len",
       QuoteSource::Global,
       {},
       {},
       500,
       70,
       {},
       {},
       within_70},
      {"hidden own quote falls through to the starter pack",
       QuoteSource::Mine,
       {"bn"},
       {},
       500,
       260,
       {own("mine-0000000000b1", "bn")},
       {"mine-0000000000b1", hidden_bn},
       bn_but_hidden},
  };
  for (const Row& r : rows) {
    // Mottos stay disallowed, as Inputs sets them, so the expected pack ids can be taken from the
    // starter pack alone.
    Inputs in;
    in.settings.quote_source = r.source;
    in.settings.mine_ratio = 1;
    in.settings.no_repeat = 0;
    in.settings.langs = r.langs;
    in.settings.tags = r.tags;
    in.settings.max_len = r.max_len;
    in.limit = r.limit;
    in.store.quotes = r.own_quotes;
    in.store.hidden = r.hidden;
    EXPECT_EQ(chosen(in, 800), r.expected) << r.name;
  }
}

TEST_F(QuoteChoice, BlankTextsNeverPass) {
  Inputs in;
  in.settings.quote_source = QuoteSource::Mine;
  in.settings.langs = {"zz"};  // keeps the pack fallback out
  // The empty language lets both quotes through the language filter, so their text is the one
  // thing that can exclude them. A text counts as blank when nothing but stars and white space is
  // in it.
  Quote stars = own("mine-00000000000b", "");
  stars.text = "**";
  Quote spaces = own("mine-00000000000c", "");
  spaces.text = " * *\t";
  in.store.quotes = {stars, spaces};
  EXPECT_EQ(chosen(in), Ids{"none"});
}

TEST_F(QuoteChoice, ResolutionLinesPassTheTagFilter) {
  Inputs in;
  in.settings.quote_source = QuoteSource::Global;
  in.settings.mine_ratio = 1;
  // The line has no tags and would fail this filter if it applied. Extras belong to the own pool,
  // which tags do not bind, and ratio 1 puts that pool first.
  in.settings.tags = {"nothing-has-this"};
  in.mottos = true;
  in.limit = 70;
  in.extra = {res_line("week")};
  EXPECT_EQ(chosen(in), Ids{"res:week"});
}

TEST_F(QuoteChoice, NoRepeatWindowHalves) {
  // History newest first; no_repeat 5 over 9 items gives the windows 5, 2, 1, 0.
  std::vector<std::string> history = {
      "mine-000000000001", "mine-000000000002", "mine-000000000003",
      "mine-000000000004", "mine-000000000005", "mine-000000000006",
      "mine-000000000007", "mine-000000000008", "mine-000000000009"};
  // Each window is the integer half of the one before. The list ends with 0, which avoids nothing,
  // so a quote that passes the other filters is found there at the latest.
  EXPECT_EQ(no_repeat_windows(5), (std::vector<std::uint64_t>{5, 2, 1, 0}));
  EXPECT_EQ(no_repeat_windows(1), (std::vector<std::uint64_t>{1, 0}));
  EXPECT_EQ(no_repeat_windows(0), (std::vector<std::uint64_t>{0}));

  struct Row {
    // In the row "then 2" all three quotes are among the five newest, so window 5 leaves none.
    // Window 2 avoids the first two and leaves the third, and the search stops there.
    const char* name;
    std::uint64_t no_repeat;
    // The first window is cut to the length of the history before it is halved. With 3 items, 5
    // becomes 3 and then 1, which leaves two quotes; halving 5 itself would try 2 and leave only
    // one.
    std::size_t history_items;
    std::vector<std::string> own_ids;
    Ids expected;
  } rows[] = {
      {"window 5 avoids the five newest",
       5,
       9,
       {"mine-000000000001", "mine-000000000005", "mine-000000000006", "mine-000000000009"},
       {"mine-000000000006", "mine-000000000009"}},
      {"then 2",
       5,
       9,
       {"mine-000000000001", "mine-000000000002", "mine-000000000003"},
       {"mine-000000000003"}},
      {"then 1", 5, 9, {"mine-000000000001", "mine-000000000002"}, {"mine-000000000002"}},
      {"then none", 5, 9, {"mine-000000000001"}, {"mine-000000000001"}},
      {"a short history counts whole: windows 3, 1, 0",
       5,
       3,
       {"mine-000000000001", "mine-000000000002", "mine-000000000003"},
       {"mine-000000000002", "mine-000000000003"}},
      {"no_repeat 0 avoids nothing",
       0,
       9,
       {"mine-000000000001", "mine-000000000002"},
       {"mine-000000000001", "mine-000000000002"}},
  };
  for (const Row& r : rows) {
    Inputs in;
    // Under Mine a recent own quote is repeated rather than replaced by a starter quote. The
    // starter pack steps in when no own quote passes the filters, not when all of them are merely
    // recent.
    in.settings.quote_source = QuoteSource::Mine;
    in.settings.no_repeat = r.no_repeat;
    for (const auto& id : r.own_ids) in.store.quotes.push_back(own(id));
    push_history(in.store, {history.begin(), history.begin() + r.history_items});
    EXPECT_EQ(chosen(in), r.expected) << r.name;
  }
}

TEST_F(QuoteChoice, EachWindowTriesEveryPoolBeforeNarrowing) {
  // Own first (ratio 1), but the own quote is recent: a fresh pack quote wins over repeating it.
  Inputs in;
  in.settings.quote_source = QuoteSource::Both;
  in.settings.mine_ratio = 1;
  // The language filter cuts the starter pack to four quotes, few enough for 200 calls to bring up
  // each one.
  in.settings.langs = {"bn"};
  in.store.quotes = {own("mine-000000000001", "bn")};
  push_history(in.store, {"mine-000000000001"});
  Ids got = chosen(in);
  EXPECT_FALSE(got.count("mine-000000000001"));
  EXPECT_EQ(got.size(), 4u);  // the four Bengali starter quotes
}

TEST_F(QuoteChoice, FavouritesCountTwiceRightAfterThemselves) {
  Inputs in;
  in.settings.quote_source = QuoteSource::Mine;
  // The favourite takes two of three places and the other quote one, hence the share of 2/3 below.
  in.store.quotes = {own("mine-00000000000f"), own("mine-000000000002")};
  in.store.favourites = {"mine-00000000000f"};
  auto seen = tally(in, 2000);
  EXPECT_NEAR(seen["mine-00000000000f"] / 2000.0, 2.0 / 3, 0.03);

  // The second place is right after the first, so every draw index names a fixed quote:
  // a, f, f, c for the candidates a, f (favourite), c.
  in.store.quotes = {own("mine-00000000000a"), own("mine-00000000000f"), own("mine-00000000000c")};
  const std::string by_index[] = {"mine-00000000000a", "mine-00000000000f", "mine-00000000000f",
                                  "mine-00000000000c"};
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    // The product wraps modulo 2 to the power 64, which is well defined for unsigned numbers. As
    // kSeed is odd, the forty start values all differ.
    RandomState rng{seed * kSeed};
    RandomState copy = rng;
    // The copy makes the same draw ahead of time, over four places for three quotes. This predicts
    // the result only because Mine draws once; a draw for the pool order would come first and
    // shift the index.
    const std::string& expected = by_index[pick_index(copy, 4)];
    auto q = choose_quote(in.settings, in.store, in.limit, in.mottos, in.extra, rng);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->id, expected) << "seed " << seed;
  }
}

TEST_F(QuoteChoice, DrawsZeroOneOrTwoTimes) {
  // One draw decides which pool goes first, and happens only for Both with own quotes in the
  // store. Another picks the quote, and happens only when some candidate passes. In the last row
  // the own quote is filtered out, yet its presence still costs the first draw.
  struct Row {
    const char* name;
    QuoteSource source;
    bool own_quotes;
    std::vector<std::string> langs;
    int draws;
  } rows[] = {
      {"global with a candidate", QuoteSource::Global, true, {}, 1},
      {"both with own quotes", QuoteSource::Both, true, {}, 2},
      {"both without own quotes", QuoteSource::Both, false, {}, 1},
      {"global, nothing passes", QuoteSource::Global, false, {"xx"}, 0},
      {"both, nothing passes", QuoteSource::Both, true, {"xx"}, 1},
  };
  for (const Row& r : rows) {
    Inputs in;
    in.settings.quote_source = r.source;
    in.settings.langs = r.langs;
    if (r.own_quotes) in.store.quotes = {own("mine-000000000001", "en")};
    RandomState rng{kSeed};
    RandomState expected{kSeed};
    // Stepping a second state by hand counts the draws from outside: the states match only after
    // equally many steps. An added or dropped draw would also change every later choice from the
    // same state.
    for (int i = 0; i < r.draws; ++i) advance(expected);
    choose_quote(in.settings, in.store, in.limit, in.mottos, in.extra, rng);
    EXPECT_EQ(rng.state, expected.state) << r.name;
  }
}

TEST_F(QuoteChoice, ResultIsACopy) {
  Inputs in;
  in.settings.quote_source = QuoteSource::Mine;
  in.store.quotes = {own("mine-000000000001")};
  RandomState rng{kSeed};
  auto q = choose_quote(in.settings, in.store, in.limit, in.mottos, in.extra, rng);
  ASSERT_TRUE(q.has_value());
  EXPECT_EQ(*q, in.store.quotes[0]);
}

// The tables above pass 240, 260 and 70 by hand, so they would not notice if these limits changed;
// this test does.
TEST_F(QuoteChoice, SlotRulesPerTemplate) {
  EXPECT_EQ(quote_slot_rule(Template::A).length_limit, 240u);
  EXPECT_EQ(quote_slot_rule(Template::B).length_limit, 220u);
  EXPECT_EQ(quote_slot_rule(Template::C).length_limit, 260u);
  QuoteSlotRule poster = quote_slot_rule(Template::D);
  EXPECT_EQ(poster.length_limit, 70u);
  EXPECT_TRUE(poster.mottos_allowed);
  EXPECT_TRUE(poster.resolution_quotes);
  EXPECT_FALSE(quote_slot_rule(Template::A).mottos_allowed);
}

TEST_F(QuoteChoice, QuoteById) {
  Store store;
  // A stored quote is found by whatever id it carries, which need not begin with "mine-". The
  // exception is "res:": such an id is looked up among the resolutions, so the stored res:ghost is
  // not found.
  Quote shadow = own("sicp-people");
  shadow.text = "My own words";
  Quote fake_res = own("res:ghost");
  store.quotes = {shadow, fake_res};
  CivilDate today = CivilDate::from_ymd(2025, 6, 14).value();

  EXPECT_EQ(quote_by_id("sicp-people", store, today, WeekStart::Sun)->text, "My own words");
  EXPECT_EQ(quote_by_id("res:ghost", store, today, WeekStart::Sun), std::nullopt);
  EXPECT_EQ(quote_by_id("knuth-premature", store, today, WeekStart::Sun)->origin, "seed");
  auto motto = quote_by_id("motto-rome", store, today, WeekStart::Sun);
  ASSERT_TRUE(motto.has_value());
  EXPECT_EQ(motto->origin, "motto");
  EXPECT_EQ(motto->author, "");
  EXPECT_EQ(quote_by_id("no-such-id", store, today, WeekStart::Sun), std::nullopt);
  EXPECT_EQ(quote_by_id("", store, today, WeekStart::Sun), std::nullopt);
}

TEST_F(QuoteChoice, ResolutionQuotesUseTheUsersWeekStart) {
  // Saturday 14 June 2025, a week line begun on Monday the 9th.
  FixedClock clock = FixedClock::at_local(2025, 6, 14);
  // The same fixed clock gives this date and the one inside quote_by_id_today, so the comparison
  // does not depend on the day the test runs.
  CivilDate today = CivilDate::today(clock);
  Resolution line;
  line.id = "r1";
  line.period = Period::Week;
  line.start = period_start(Period::Week, today, WeekStart::Mon).to_string();
  line.title = "Ship the beta";
  line.poster = true;
  Store store;
  store.resolutions = {line};

  auto monday_week = quote_by_id_today("res:r1", store, WeekStart::Mon, clock);
  ASSERT_TRUE(monday_week.has_value());
  EXPECT_EQ(*monday_week, resolution_as_quote(line, today, WeekStart::Mon));
  // With weeks from Sunday, the current week began on 8 June, not on the 9th where the line
  // starts, so the same line gets a different author text.
  EXPECT_NE(monday_week->author, quote_by_id_today("res:r1", store, WeekStart::Sun, clock)->author);

  // The poster's extra quotes reach the choice as own-pool members.
  Settings settings;
  settings.week_start = WeekStart::Mon;
  settings.quote_source = QuoteSource::Global;
  // The extra line makes Global act like a mix of pools, and ratio 1 then makes it certain to go
  // first. With a ratio of 3, a starter quote or motto could be drawn instead.
  settings.mine_ratio = 1;
  auto extra = poster_resolution_quotes(store, settings, today);
  ASSERT_EQ(extra.size(), 1u);
  RandomState rng{kSeed};
  auto q = choose_quote(settings, store, 70, true, extra, rng);
  ASSERT_TRUE(q.has_value());
  EXPECT_EQ(q->id, "res:r1");
}

}  // namespace
}  // namespace vt
