/*
 * Checks how a step chooses the item to show: its quotes, backgrounds, template and poster look.
 * choose_history_item reads the settings and the store and also changes the store: Next puts a new
 * item at the front of the history and resets the cursor, Previous moves the cursor to an older
 * item, and Same redraws the one under it. Because choices depend on earlier items, the tests run
 * several steps on one store. The last test records a whole run and compares it with a stored JSON
 * file.
 */
#include "apply/content_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "apply_fixtures.h"
#include "content/quotes/own_quotes.h"
#include "model/enums.h"
#include "model/json_writer.h"
#include "model/store_json.h"

namespace vt {
namespace {
namespace fs = std::filesystem;
using testing::fixture_photos;
using testing::item;
using testing::own_quote;

// 2026-03-18 09:00 at UTC+1.
FixedClock test_clock() { return FixedClock::at_local(2026, 3, 18, 9, 0, 0, 60); }

// With quotes from the store and generated backgrounds, a test needs no photo files and knows each
// possible quote id.
Settings own_quotes_settings() {
  Settings s;
  s.quote_source = QuoteSource::Mine;
  s.background_source = BackgroundSource::Generated;
  return s;
}

Store store_with_quotes(int n) {
  Store store;
  for (int i = 0; i < n; ++i)
    store.quotes.push_back(own_quote("q" + std::to_string(i), "Words number " + std::to_string(i)));
  return store;
}

// The random state is built anew for each call, so two calls with the same seed start from the
// same draws and differ just by what the store holds. The store is taken by reference because the
// step changes its history and cursor. The default overrides describe one slot with no template of
// its own.
HistoryItem choose(HistoryStep step, const Settings& settings, Store& store,
                   const TemplateOverrides& overrides = {std::nullopt},
                   const Clock& clock = test_clock(), std::uint64_t seed = 99) {
  RandomState rng{seed};
  return choose_history_item(step, settings, store, overrides, clock, rng, fixture_photos());
}

TEST(ChooseHistoryItem, SlotsGetDifferentQuotesWhileThePoolAllows) {
  const TemplateOverrides three = {std::nullopt, std::nullopt, std::nullopt};
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    Store store = store_with_quotes(3);
    HistoryItem h =
        choose(HistoryStep::Next, own_quotes_settings(), store, three, test_clock(), seed);
    ASSERT_EQ(h.extra_quotes.size(), 2u);
    ASSERT_EQ(h.extra_photos.size(), 2u);
    // Three slots and three quotes: the main quote and both extras have to use up the pool without
    // a repeat.
    std::set<std::string> ids = {h.quote, h.extra_quotes[0], h.extra_quotes[1]};
    EXPECT_EQ(ids.size(), 3u) << seed;
  }
  Store one = store_with_quotes(1);
  // With a single quote in the pool, repeating it is better than leaving a slot empty, so the
  // extras are "q0" as well.
  HistoryItem h = choose(HistoryStep::Next, own_quotes_settings(), one, three);
  EXPECT_EQ(h.quote, "q0");
  EXPECT_EQ(h.extra_quotes, (std::vector<std::string>{"q0", "q0"}));

  // No slot at all still chooses one.
  Store store = store_with_quotes(2);
  HistoryItem single = choose(HistoryStep::Next, own_quotes_settings(), store, {});
  EXPECT_FALSE(single.quote.empty());
  EXPECT_TRUE(single.extra_quotes.empty());
  EXPECT_TRUE(single.extra_photos.empty());
}

TEST(ChooseHistoryItem, TemplateRotationAndLooks) {
  Settings settings = own_quotes_settings();
  settings.rotate_templates = true;
  settings.poster_looks = {PosterLook::Stack, PosterLook::Box};
  Store store = store_with_quotes(4);
  std::vector<Template> templates;
  std::vector<std::optional<PosterLook>> looks;
  // The store carries over from turn to turn, since the rotation goes on from the items already in
  // the history.
  for (int i = 0; i < 6; ++i) {
    HistoryItem h = choose(HistoryStep::Next, settings, store);
    templates.push_back(h.template_);
    looks.push_back(h.look);
  }
  // The first item takes the settings' template, then the cycle turns; only posters get a look.
  using enum Template;
  EXPECT_EQ(templates, (std::vector<Template>{A, B, C, D, A, B}));
  EXPECT_EQ(looks, (std::vector<std::optional<PosterLook>>{std::nullopt, std::nullopt, std::nullopt,
                                                           PosterLook::Stack, std::nullopt,
                                                           std::nullopt}));
  settings.rotate_templates = false;
  settings.template_ = D;
  // The last poster had Stack, and the two items after it have no look. The look cycle skips
  // those, so the next poster gets Box and the one after it Stack.
  EXPECT_EQ(choose(HistoryStep::Next, settings, store).look, PosterLook::Box);
  EXPECT_EQ(choose(HistoryStep::Next, settings, store).look, PosterLook::Stack);
}

TEST(ChooseHistoryItem, HistoryIsCutAtTwoHundred) {
  Store store = store_with_quotes(3);
  // Pushed to the back, so "old0" is the newest and "old199" the oldest.
  for (int i = 0; i < 200; ++i) store.history.push_back(item("old" + std::to_string(i), "gen:1"));
  // Next from an older position must still add at the front and keep the newer items, not cut the
  // history back to the cursor.
  store.cursor = 7;
  HistoryItem h = choose(HistoryStep::Next, own_quotes_settings(), store);
  ASSERT_EQ(store.history.size(), 200u);
  EXPECT_EQ(store.history.front(), h);
  EXPECT_EQ(store.history[1].quote, "old0");
  // The new item makes 201, so the oldest, "old199", falls off.
  EXPECT_EQ(store.history.back().quote, "old198");
  EXPECT_EQ(store.cursor, 0u);
  EXPECT_EQ(h.at, test_clock().unix_seconds());

  // Two are removed to leave 198, so the next step ends at 199, below the limit, and nothing may
  // be cut.
  store.history.pop_back();
  store.history.pop_back();
  choose(HistoryStep::Next, own_quotes_settings(), store);
  EXPECT_EQ(store.history.size(), 199u);
}

TEST(ChooseHistoryItem, PrevWalksBackAndSameRedraws) {
  Settings settings = own_quotes_settings();
  settings.template_ = Template::D;
  settings.poster_look = PosterLook::Marker;
  settings.poster_rotate = true;
  Store store = store_with_quotes(3);
  HistoryItem newest = item("q0", "gen:0", Template::B);
  HistoryItem middle = item("q1", "gen:1", Template::D);
  middle.look = PosterLook::Box;
  HistoryItem oldest = item("q2", "gen:2", Template::D);  // no look
  // The history runs from newest to oldest, and the cursor is an index into it: 0 is the newest
  // item.
  store.history = {newest, middle, oldest};
  const std::vector<HistoryItem> stored = store.history;

  // Prev hands the older items over unchanged, whatever the settings say.
  EXPECT_EQ(choose(HistoryStep::Previous, settings, store), middle);
  EXPECT_EQ(store.cursor, 1u);
  // This poster comes back without a look although the settings name one. Just a redraw fills it
  // in.
  EXPECT_EQ(choose(HistoryStep::Previous, settings, store), oldest);
  EXPECT_EQ(store.cursor, 2u);

  // At the oldest, Prev is Same: the settings' template (rotation off) and, for a poster without
  // a look, the settings' look, in the returned copy only.
  HistoryItem want = oldest;
  want.look = PosterLook::Marker;
  EXPECT_EQ(choose(HistoryStep::Previous, settings, store), want);
  EXPECT_EQ(store.cursor, 2u);
  // The look filled in above must not reach the stored item, or later redraws would stop following
  // the settings.
  EXPECT_EQ(store.history, stored);

  struct Case {
    const char* name;
    std::uint64_t cursor;
    bool rotate_templates;
    bool poster_rotate;
    Template tpl;
    std::optional<PosterLook> look;
  };
  // The first two rows redraw a stored template B: with rotation off it becomes the settings' D
  // and needs a look, with rotation on it stays B and has none. A stored look is kept while looks
  // rotate and replaced by the settings' look when they don't. A cursor past the end stands for
  // the oldest item. At UINT64_MAX, adding one would wrap to 0 and seem to point at the newest.
  const Case cases[] = {
      {"newest, rotation off", 0, false, true, Template::D, PosterLook::Marker},
      {"newest, rotation on", 0, true, true, Template::B, std::nullopt},
      {"poster with a look, looks rotate", 1, false, true, Template::D, PosterLook::Box},
      {"poster with a look, looks fixed", 1, false, false, Template::D, PosterLook::Marker},
      {"cursor past the end", 1000, true, true, Template::D, PosterLook::Marker},
      {"cursor at the very top", UINT64_MAX, true, false, Template::D, PosterLook::Marker},
  };
  for (const Case& c : cases) {
    store.cursor = c.cursor;
    settings.rotate_templates = c.rotate_templates;
    settings.poster_rotate = c.poster_rotate;
    for (HistoryStep step : {HistoryStep::Same, HistoryStep::Previous}) {
      // From index 0 or 1 Previous has an older item to go to and would move. From 2 on it acts as
      // Same.
      if (step == HistoryStep::Previous && c.cursor < 2) continue;
      HistoryItem h = choose(step, settings, store);
      EXPECT_EQ(h.template_, c.tpl) << c.name;
      EXPECT_EQ(h.look, c.look) << c.name;
      // A cursor past the end is read as the oldest item but not corrected in the store.
      EXPECT_EQ(store.cursor, c.cursor) << c.name;
      EXPECT_EQ(store.history, stored) << c.name;
    }
  }

  // Same with nothing to redraw makes a new item.
  Store empty = store_with_quotes(1);
  // An empty history gives neither step an item to return, so both fall back to choosing one as
  // Next does.
  choose(HistoryStep::Same, settings, empty);
  EXPECT_EQ(empty.history.size(), 1u);
  Store empty_prev = store_with_quotes(1);
  choose(HistoryStep::Previous, settings, empty_prev);
  EXPECT_EQ(empty_prev.history.size(), 1u);
}

TEST(ChooseHistoryItem, BackgroundsKeptUntilDue) {
  Settings settings = own_quotes_settings();
  settings.new_photo = NewPhoto::Hourly;
  settings.background_source = BackgroundSource::Photos;
  Store store = store_with_quotes(4);
  // Two slots, so that the extra background is checked along with the main one.
  const TemplateOverrides two = {std::nullopt, std::nullopt};
  FixedClock clock = test_clock();
  HistoryItem first = choose(HistoryStep::Next, settings, store, two, clock, 1);
  EXPECT_EQ(store.last_photo_at, clock.unix_seconds());
  const std::int64_t changed_at = store.last_photo_at;

  // One second short of the hour.
  clock.advance_ms(3599 * 1000);
  // Another seed than in the first step, so equal photos mean they were carried over and not drawn
  // again by chance.
  HistoryItem kept = choose(HistoryStep::Next, settings, store, two, clock, 2);
  EXPECT_EQ(kept.photo, first.photo);
  EXPECT_EQ(kept.extra_photos, first.extra_photos);
  // The stamp stays put when backgrounds are kept. If each step renewed it, frequent steps would
  // put off the hourly change for ever.
  EXPECT_EQ(store.last_photo_at, changed_at);

  // The source turned to generated: new backgrounds at once, even before the hour is up.
  settings.background_source = BackgroundSource::Generated;
  HistoryItem generated = choose(HistoryStep::Next, settings, store, two, clock, 3);
  EXPECT_TRUE(generated.photo.starts_with("gen:"));
  ASSERT_EQ(generated.extra_photos.size(), 1u);
  EXPECT_TRUE(generated.extra_photos[0].starts_with("gen:"));
  EXPECT_EQ(store.last_photo_at, clock.unix_seconds());
}

TEST(ChooseHistoryItem, StaleResolutionQuotesAreRefreshed) {
  Settings settings = own_quotes_settings();
  settings.template_ = Template::D;
  Store store = store_with_quotes(2);
  // The clock's date, 18 March, lies within this resolution's month, so "res:live" is still good
  // to show.
  store.resolutions = {testing::march_poster_line("live")};
  HistoryItem newest = item("q0", "gen:0", Template::D);
  HistoryItem old = item("res:gone", "gen:1", Template::D);
  // Just the middle one must change: "q1" is no resolution quote, and no resolution in the store
  // has the id "finished".
  old.extra_quotes = {"q1", "res:finished", "res:live"};
  store.history = {newest, old};

  // Four slots match the stored item's main quote and three extras. The cursor starts at 0, so
  // Previous lands on index 1.
  HistoryItem h = choose(HistoryStep::Previous, settings, store,
                         {std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  EXPECT_NE(h.quote, "res:gone");
  EXPECT_FALSE(h.quote.empty());
  ASSERT_EQ(h.extra_quotes.size(), 3u);
  EXPECT_EQ(h.extra_quotes[0], "q1");
  EXPECT_NE(h.extra_quotes[1], "res:finished");
  EXPECT_EQ(h.extra_quotes[2], "res:live");
  // The stored entry takes the same replacements.
  EXPECT_EQ(store.history[1].quote, h.quote);
  EXPECT_EQ(store.history[1].extra_quotes, h.extra_quotes);
  EXPECT_EQ(store.history[0], newest);

  // With resolutions off every resolution quote is stale.
  settings.resolutions.enabled = false;
  // The cursor still stands on index 1. One slot is asked for, yet the extras beyond it are kept
  // and refreshed too.
  HistoryItem off = choose(HistoryStep::Same, settings, store);
  EXPECT_FALSE(off.extra_quotes[2].starts_with("res:"));
  EXPECT_EQ(store.history[1].extra_quotes[2], off.extra_quotes[2]);
}

// A fixed seed over a run of steps, as "store.json" would hold each step's item. The folder holds
// three small pictures and "broken.jpg", whose bytes are no picture: it is never chosen.
// Run with VT_UPDATE_GOLDENS=1 to rewrite the golden, then review the difference.
TEST(ChooseHistoryItem, GoldenSteps) {
  Settings settings;
  settings.quote_source = QuoteSource::Mine;
  settings.background_source = BackgroundSource::Folder;
  settings.folder = fixture_photos().string();
  settings.rotate_templates = true;
  settings.poster_looks = {PosterLook::Ink, PosterLook::Box, PosterLook::Photo};
  Store store;
  for (const char* text :
       {"Begin where you are", "Small steps still *move*", "Rest is work too", "Make the thing",
        "Ask one more question", "Leave it better", "Quiet hours count"})
    store.quotes.push_back(own_quote(own_quote_id(text), text));
  store.resolutions = {testing::march_poster_line("spring")};

  const TemplateOverrides overrides = {std::nullopt, Template::C, Template::D};
  FixedClock clock = test_clock();
  // One random state runs through all the steps. An added, removed or moved step, or one more draw
  // inside a step, changes the choices after it and so the golden.
  RandomState rng{0x5EEDF00DULL};
  struct Step {
    const char* name;
    HistoryStep step;
    NewPhoto new_photo;
    BackgroundSource source;
  };
  using enum HistoryStep;
  // The steps are 15 minutes apart. "next, hourly" comes 90 minutes in, 45 after the fourth
  // "next", so its backgrounds are not yet due. The first daily step changes from photos to
  // generated ones and so chooses anew at once; the second finds generated ones from the same day
  // and keeps them.
  const Step steps[] = {
      {"next", Next, NewPhoto::EveryQuote, BackgroundSource::Folder},
      {"next", Next, NewPhoto::EveryQuote, BackgroundSource::Folder},
      {"next", Next, NewPhoto::EveryQuote, BackgroundSource::Folder},
      {"next", Next, NewPhoto::EveryQuote, BackgroundSource::Folder},
      {"prev", Previous, NewPhoto::EveryQuote, BackgroundSource::Folder},
      {"same", Same, NewPhoto::EveryQuote, BackgroundSource::Folder},
      {"next, hourly", Next, NewPhoto::Hourly, BackgroundSource::Folder},
      {"next, starter photos", Next, NewPhoto::EveryQuote, BackgroundSource::Photos},
      {"next, generated, daily", Next, NewPhoto::Daily, BackgroundSource::Generated},
      {"next, daily", Next, NewPhoto::Daily, BackgroundSource::Generated},
  };
  JsonPrettyWriter w;
  w.begin_array();
  for (const Step& s : steps) {
    settings.new_photo = s.new_photo;
    settings.background_source = s.source;
    HistoryItem h =
        choose_history_item(s.step, settings, store, overrides, clock, rng, fixture_photos());
    w.begin_object();
    w.key("step");
    w.string(s.name);
    // Cursor and stamp are written beside the item because a step changes them in the store, where
    // the returned item does not show them.
    w.key("cursor");
    w.u64(store.cursor);
    w.key("last_photo_at");
    w.i64(store.last_photo_at);
    w.key("item");
    write_history_item_json(w, h);
    w.end_object();
    clock.advance_ms(15 * 60 * 1000);
  }
  w.end_array();
  std::string got = w.take();
  got += "\n";
  EXPECT_EQ(got.find("broken.jpg"), std::string::npos);
  // The fixture's own folder differs between checkouts.
  const std::string folder = fixture_photos().string();
  // The replacement does not contain the folder's path, so each turn removes one occurrence and
  // the loop ends.
  for (std::size_t at; (at = got.find(folder)) != std::string::npos;)
    got.replace(at, folder.size(), "{photos}");

  const fs::path golden = fs::path(VT_TEST_DATA_DIR) / "apply" / "content_steps.json";
  if (const char* update = std::getenv("VT_UPDATE_GOLDENS"); update && *update == '1') {
    // The temporary stream is closed at the end of this statement, so the read below sees the
    // whole new file and the comparison passes in an update run.
    std::ofstream(golden, std::ios::binary) << got;
  }
  // Binary mode here and in the write keeps line ends as they are, so the comparison is byte for
  // byte.
  std::ifstream in(golden, std::ios::binary);
  ASSERT_TRUE(in) << golden;
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(got, want.str());
}

}  // namespace
}  // namespace vt
