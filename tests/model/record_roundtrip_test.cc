// Random records, every member given a random value, written and read back through each form.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "model/enums.h"
#include "model/settings_json.h"
#include "model/store_json.h"

namespace vt {
namespace {

// Builds random records from a seed. Every draw comes from the one engine, so the sequence of
// calls decides the values: an added or moved draw changes everything generated after it for the
// same seed.
class Gen {
 public:
  explicit Gen(std::uint64_t seed) : rng_(seed) {}

  bool flag() { return below(2) == 1; }
  // Gives a number from 0 to n - 1. The caller must pass at least 1, since n - 1 wraps for zero
  // and the range would become the whole 64-bit range.
  std::uint64_t below(std::uint64_t n) {
    return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng_);
  }

  // Integers near the ends of the range as often as in the middle.
  template <class T>
  T integer() {
    // Cases 0 and 1 give the two ends, a quarter of the draws each. The values 2 and 3 both reach
    // the default branch, so half the draws come from the full range.
    switch (below(4)) {
      case 0:
        return std::numeric_limits<T>::min();
      case 1:
        return std::numeric_limits<T>::max();
      default:
        return std::uniform_int_distribution<T>(std::numeric_limits<T>::min(),
                                                std::numeric_limits<T>::max())(rng_);
    }
  }

  // Text with the characters that writers must escape or keep: quotes, backslashes, control
  // characters, the slash, Latin, Bengali and astral letters.
  std::string text() {
    // Each multi-byte letter is one whole piece, so pieces joined in any order still form valid
    // UTF-8. A piece with a zero byte could not be added here, as appending a C string stops at
    // it.
    static const char* kPieces[] = {"a",
                                    "Z",
                                    " ",
                                    "\"",
                                    "\\",
                                    "/",
                                    "\t",
                                    "\n",
                                    "\r",
                                    "\b",
                                    "\f",
                                    "\x01",
                                    "\x1f",
                                    "\x7f",
                                    "\xC3\xA9",
                                    "\xE0\xA6\x85",
                                    "\xF0\x9F\x98\x80",
                                    "*",
                                    "{",
                                    "]",
                                    ":",
                                    ","};
    std::string out;
    // Joins zero to nine pieces. Zero leaves an empty string, which lets the records also cover
    // present but empty text.
    for (std::uint64_t n = below(10); n > 0; --n) out += kPieces[below(std::size(kPieces))];
    return out;
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out(below(4));
    for (auto& t : out) t = text();
    return out;
  }
  // The caller has already drawn the value when the flag is drawn, so an absent result uses up as
  // many draws as a present one.
  template <class T>
  std::optional<T> maybe(T value) {
    return flag() ? std::optional<T>(std::move(value)) : std::nullopt;
  }
  // Casts an index into the names table to the enumeration. This needs the enumerators to run from
  // 0 without gaps, with one name for each.
  template <JsonEnum E>
  E pick() {
    return static_cast<E>(below(EnumInfo<E>::names.size()));
  }
  std::map<std::string, std::string> text_map() {
    std::map<std::string, std::string> out;
    // The right side of the assignment is evaluated first, so the value is drawn before its key.
    // When a key repeats, the later value replaces the earlier one and the map ends up smaller
    // than the drawn count.
    for (std::uint64_t n = below(4); n > 0; --n) out[text()] = text();
    return out;
  }

  // Fills the members without regard to sensible limits: icon_columns may be 0 or 4294967295 and
  // langs may be empty. The round trip therefore passes only if reading and writing leave such
  // values as they are.
  Settings settings() {
    Settings s;
    s.template_ = pick<Template>();
    s.rotate_templates = flag();
    s.accent = text();
    s.shadow = pick<Shadow>();
    s.background_source = pick<BackgroundSource>();
    s.packs = texts();
    s.folder = maybe(text());
    s.new_photo = pick<NewPhoto>();
    s.icon_columns = integer<std::uint32_t>();
    s.show_credit = flag();
    s.made_with_line = flag();
    s.quote_source = pick<QuoteSource>();
    s.mine_ratio = integer<std::uint32_t>();
    s.tags = texts();
    s.langs = texts();
    s.max_len = integer<std::uint64_t>();
    s.no_repeat = integer<std::uint64_t>();
    s.week_start = pick<WeekStart>();
    // Zero to four entries, each any 32-bit number, so values that are no weekday and repeats must
    // survive too.
    s.weekend_days.resize(below(5));
    for (auto& d : s.weekend_days) d = integer<std::uint32_t>();
    s.week_numbers = flag();
    s.dim_past = flag();
    s.hide_goals = flag();
    s.rotation = pick<Rotation>();
    s.hotkeys = {text(), text(), text()};
    s.launch_at_login = flag();
    s.desktop_menu = flag();
    s.desktop_shortcut = flag();
    s.check_updates = flag();
    for (std::uint64_t n = below(4); n > 0; --n) {
      s.monitors[text()] = {flag(), pick<ContentMode>(), maybe(pick<Template>())};
    }
    s.first_run_done = flag();
    s.poster_look = pick<PosterLook>();
    s.poster_rotate = flag();
    s.poster_looks.resize(below(5));
    for (auto& l : s.poster_looks) l = pick<PosterLook>();
    s.poster_layout = pick<PosterLayout>();
    s.mottos = flag();
    s.screensaver = flag();
    s.screensaver_wait = integer<std::uint32_t>();
    s.screensaver_change = integer<std::uint32_t>();
    s.screensaver_goals = flag();
    // A reference is needed here, because assignments to a copy would never reach the record that
    // is returned.
    ResolutionSettings& r = s.resolutions;
    r.enabled = flag();
    r.style = pick<Style>();
    r.size_px = integer<std::uint32_t>();
    r.monitors = pick<Monitors>();
    r.carry_over = flag();
    r.screensaver = flag();
    r.show = {flag(), flag(), flag(), flag(), flag(), flag()};
    r.remind = {flag(), flag(), flag()};
    return s;
  }

  // Values are given by position, so this list must follow the member order of Quote. Elements of
  // a braced list are evaluated left to right, which keeps the draws in a fixed order.
  Quote quote() {
    return {text(),  text(), text(), text(), maybe(text()), maybe(integer<std::int32_t>()),
            texts(), text(), flag(), text()};
  }
  Event event() {
    return {
        text(), text(), text(), maybe(text()), pick<EventKind>(), maybe(text()), pick<Recurrence>(),
        flag(), flag(), flag()};
  }
  HistoryItem history_item() {
    return {text(),  text(),  pick<Template>(),         integer<std::int64_t>(),
            texts(), texts(), maybe(pick<PosterLook>())};
  }
  Resolution resolution() {
    return {text(),
            pick<Period>(),
            text(),
            text(),
            integer<std::uint32_t>(),
            integer<std::uint32_t>(),
            flag(),
            flag(),
            flag(),
            integer<std::uint32_t>(),
            text()};
  }

  // Lists hold zero to three records each, so empty lists are covered as well as filled ones.
  Store store() {
    Store s;
    for (std::uint64_t n = below(4); n > 0; --n) s.quotes.push_back(quote());
    for (std::uint64_t n = below(4); n > 0; --n) s.events.push_back(event());
    s.favourites = texts();
    s.hidden = texts();
    for (std::uint64_t n = below(4); n > 0; --n) s.history.push_back(history_item());
    s.cursor = integer<std::uint64_t>();
    s.originals = text_map();
    s.original_paths = text_map();
    s.original_position = maybe(integer<std::int32_t>());
    s.last_photo_at = integer<std::int64_t>();
    s.paused = flag();
    // Gives three situations to keep apart: no original at all, one whose five members are all
    // absent, and one with some of them set. Reading the second back as the first would break
    // equality.
    if (flag()) {
      s.screensaver_original = ScreenSaverOriginal{maybe(text()), maybe(text()), maybe(text()),
                                                   maybe(text()), maybe(integer<std::uint32_t>())};
    }
    for (std::uint64_t n = below(4); n > 0; --n) s.resolutions.push_back(resolution());
    s.resolutions_turned = text_map();
    s.resolutions_reminded = text_map();
    return s;
  }

 private:
  // The standard fixes this engine's output for a seed, but not how the distributions use it, so a
  // seed may give other records under another standard library.
  std::mt19937_64 rng_;
};

TEST(RecordRoundTrip, RandomSettingsThroughTextAndValue) {
  // A new generator for each seed makes every round independent, so a failing seed can be run
  // alone.
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    Gen gen(seed);
    const Settings s = gen.settings();
    const std::string text = settings_to_text(s);
    auto from_text = parse_settings_text(text);
    ASSERT_TRUE(from_text) << seed << ": " << from_text.error().display() << "\n" << text;
    EXPECT_EQ(*from_text, s) << "seed " << seed << "\n" << text;
    // The settings page's route: value, compact text, value, record.
    auto tree = json_value_from_text(json_value_to_text(settings_to_json(s)));
    ASSERT_TRUE(tree) << seed;
    // Integers must stay exact inside the value. A max_len of 18446744073709551615 would not
    // survive being held as a signed integer or a double.
    auto from_value = settings_from_json_value(*tree);
    ASSERT_TRUE(from_value) << seed << ": " << from_value.error().display();
    EXPECT_EQ(*from_value, s) << "seed " << seed;
  }
}

TEST(RecordRoundTrip, RandomStoresThroughText) {
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    // The multiplier makes the smallest seed 7919, above the 300 used for settings, so the two
    // tests share no seed.
    Gen gen(seed * 7919);
    const Store s = gen.store();
    const std::string text = store_to_text(s);
    auto back = parse_store_text(text);
    ASSERT_TRUE(back) << seed << ": " << back.error().display() << "\n" << text;
    EXPECT_EQ(*back, s) << "seed " << seed << "\n" << text;
    // Writing the record that was read must give the same bytes, which also catches differences in
    // the text that record equality cannot see.
    EXPECT_EQ(store_to_text(*back), text);
  }
}

}  // namespace
}  // namespace vt
