/*
 * Checks how settings, store, history item and monitor are merged into one scene. The tests go
 * through a local helper that fixes the date and the photo folder, so a result depends on the
 * inputs the test sets. They take the parts of a scene in turn: quote and background per slot,
 * monitor profile, colours, resolutions panel, calendar events and geometry. Many rows check
 * fallbacks, because an unusable id or setting must still give a scene, not an error.
 */
#include "apply/scene_building.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../content/date_text.h"
#include "apply_fixtures.h"

namespace vt {
namespace {
using testing::date;
using testing::fixture_photos;
using testing::item;
using testing::monitor;
using testing::own_quote;

// Raw strings keep the backslashes of Windows device paths as they are. Profiles are looked up by
// this exact text.
constexpr const char* kPrimaryId = R"(\\?\DISPLAY#ONE#4&1)";
constexpr const char* kSecondId = R"(\\?\DISPLAY#TWO#4&2)";

// The fixed day, 18 March 2026, is what the event window and the upcoming list are worked out
// from.
Scene build(const Settings& settings, const Store& store, const HistoryItem& h,
            const DesktopMonitor& m, std::uint64_t slot = 0) {
  return build_scene(settings, store, h, m, slot, date("2026-03-18"), fixture_photos());
}

TEST(BuildScene, SlotsReadTheirExtraEntryAndFallBackToSlotZero) {
  Store store;
  store.quotes = {own_quote("q0", "First words"), own_quote("q1", "Second words")};
  HistoryItem h = item("q0", "gen:2");
  h.extra_quotes = {"q1"};  // one extra quote, no extra photo
  Settings settings;
  std::vector<std::string> quotes;
  // Slot 0 uses the item's own ids and slot n the extra entry n - 1. Slot 1 reads q1; slot 2 would
  // need a second extra quote, so it goes back to q0. With no extra photos, gen:2 serves all three
  // slots.
  for (std::uint64_t slot = 0; slot < 3; ++slot) {
    Scene s = build(settings, store, h, monitor(kSecondId, false), slot);
    ASSERT_TRUE(s.quote) << slot;
    quotes.push_back(s.quote->id);
    EXPECT_FALSE(s.photo_path) << slot;
    EXPECT_EQ(s.palette, 2u) << slot;
  }
  EXPECT_EQ(quotes, (std::vector<std::string>{"q0", "q1", "q0"}));

  h.extra_photos = {"gen:1", "gen:3"};
  // Slot 2 now reads the second extra photo, gen:3, hence palette 3.
  EXPECT_EQ(build(settings, store, h, monitor(kSecondId, false), 2).palette, 3u);
}

TEST(BuildScene, BackgroundIds) {
  const std::string lake = (fixture_photos() / "lake.jpg").string();
  // A link to an image counts as the image.
  const std::filesystem::path link_dir = std::filesystem::path(VT_TEST_OUTPUT_DIR) / "scene-link";
  std::filesystem::create_directories(link_dir);
  const std::filesystem::path link = link_dir / "linked.jpg";
  // A link left by an earlier run would make create_symlink throw.
  std::filesystem::remove(link);
  std::filesystem::create_symlink(lake, link);
  struct Case {
    std::string id;
    bool photo;
    bool credit;
    std::uint32_t palette;
    float anchor;
  };
  // After "gen:", digits with at most one plus sign are read; spaces, a minus sign or letters give
  // palette 0. The limit is the 32-bit maximum: 4294967295 is kept and 4294967296 gives 0. Value
  // counts, not length, so a long run of zeros before a 3 still gives 3. The prefix is
  // case-sensitive, which makes GEN:2 just an unknown id.
  const Case cases[] = {
      {"gen:7", false, false, 7, 0.5f},
      {"gen:", false, false, 0, 0.5f},
      {"gen:x", false, false, 0, 0.5f},
      {"gen:-1", false, false, 0, 0.5f},
      {"gen: 5", false, false, 0, 0.5f},
      {"gen:5 ", false, false, 0, 0.5f},
      {"gen:+5", false, false, 5, 0.5f},
      {"gen:+", false, false, 0, 0.5f},
      {"gen:++5", false, false, 0, 0.5f},
      {"gen:4294967295", false, false, 4294967295u, 0.5f},
      {"gen:4294967296", false, false, 0, 0.5f},
      {"gen:000000000000000000003", false, false, 3, 0.5f},
      {"gen:99999999999999999999999", false, false, 0, 0.5f},
      {"GEN:2", false, false, 0, 0.5f},
      {"rubjerg-lighthouse", true, true, 0, 0.75f},
      {"kinney-lake", true, true, 0, 0.5f},
      {"no-such-photo", false, false, 0, 0.5f},
      {"", false, false, 0, 0.5f},
      {"file:" + lake, true, false, 0, 0.5f},
      {"file:" + fixture_photos().string(), false, false, 0, 0.5f},  // a folder
      {"file:" + lake + ".gone", false, false, 0, 0.5f},
      {"file:" + link.string(), true, false, 0, 0.5f},
  };
  Settings settings;
  for (const Case& c : cases) {
    Scene s = build(settings, Store{}, item("", c.id), monitor(kPrimaryId, true));
    EXPECT_EQ(s.photo_path.has_value(), c.photo) << c.id;
    EXPECT_EQ(s.photo_credit.has_value(), c.credit) << c.id;
    EXPECT_EQ(s.palette, c.palette) << c.id;
    // Exact float comparison works here because 0.5 and 0.75 have exact binary forms.
    EXPECT_EQ(s.crop_anchor_x, c.anchor) << c.id;
  }
  Scene lit = build(settings, Store{}, item("", "rubjerg-lighthouse"), monitor(kPrimaryId, true));
  // The id is not the file name: rubjerg-lighthouse resolves to lighthouse.png. Photos found by
  // such an id carry a credit, while the "file:" pictures above have none.
  EXPECT_EQ(lit.photo_path, fixture_photos() / "lighthouse.png");
  EXPECT_EQ(lit.photo_credit, "Photo · A. Keeper · CC0");
}

TEST(BuildScene, MonitorProfiles) {
  Settings settings;
  settings.monitors[kPrimaryId] = MonitorProfile{true, ContentMode::Calendar, std::nullopt};
  settings.monitors[kSecondId] = MonitorProfile{true, ContentMode::Photo, Template::C};
  struct Case {
    std::string id;
    bool primary;
    ContentMode mode;
    Template tpl;
  };
  // Without a profile the primary monitor shows Full and another one Quote. A profile sets the
  // mode, but its template wins only when it has one. The lower-case id finds no profile, so it
  // gets the defaults of a secondary monitor.
  const Case cases[] = {
      {"other-primary", true, ContentMode::Full, Template::B},
      {"other-secondary", false, ContentMode::Quote, Template::B},
      {kPrimaryId, true, ContentMode::Calendar, Template::B},  // no template: the item's
      {kSecondId, false, ContentMode::Photo, Template::C},
      {R"(\\?\display#two#4&2)", false, ContentMode::Quote, Template::B},  // case differs
  };
  for (const Case& c : cases) {
    Scene s = build(settings, Store{}, item("", "gen:0", Template::B), monitor(c.id, c.primary));
    EXPECT_EQ(s.content_mode, c.mode) << c.id;
    EXPECT_EQ(s.template_, c.tpl) << c.id;
  }
}

// The colour group follows the final template (a profile's wins over the item's) and the look.
TEST(BuildScene, ColourGroupFromFinalTemplateAndLook) {
  struct Case {
    const char* name;
    Template item_template;
    std::optional<PosterLook> item_look;
    std::optional<Template> profile_template;
    PosterLook look;
    const char* text;
    bool poster_palette;
  };
  // The scene keeps the item's look even under template A, where it does not affect the colours:
  // Ink gives #151515 with D but #fff with A. The Photo look gives light text even when there is
  // no photo behind it.
  const Case cases[] = {
      {"glass ignores the look", Template::A, PosterLook::Ink, std::nullopt, PosterLook::Ink,
       "#fff", false},
      {"light look", Template::D, PosterLook::Ink, std::nullopt, PosterLook::Ink, "#151515", true},
      {"photo look without a photo stays dark", Template::D, PosterLook::Photo, std::nullopt,
       PosterLook::Photo, "#fff", true},
      {"no look: the settings' look", Template::D, std::nullopt, std::nullopt,
       PosterLook::MinimalSand, "#151515", true},
      {"profile makes a poster", Template::A, PosterLook::Box, Template::D, PosterLook::Box,
       "#151515", true},
      {"profile makes a glass", Template::D, PosterLook::Box, Template::A, PosterLook::Box, "#fff",
       false},
  };
  for (const Case& c : cases) {
    Settings settings;
    // Differs from each item look in the table, so a row that wrongly took the settings' look
    // would fail.
    settings.poster_look = PosterLook::MinimalSand;
    // Full is what a primary monitor gets without a profile, so this changes nothing but the
    // template.
    if (c.profile_template)
      settings.monitors[kPrimaryId] = MonitorProfile{true, ContentMode::Full, c.profile_template};
    HistoryItem h = item("", "gen:1", c.item_template);
    h.look = c.item_look;
    Scene s = build(settings, Store{}, h, monitor(kPrimaryId, true));
    EXPECT_EQ(s.look, c.look) << c.name;
    EXPECT_EQ(s.text_colour, c.text) << c.name;
    EXPECT_EQ(s.poster_palette, c.poster_palette) << c.name;
    EXPECT_EQ(s.today_glow, !c.poster_palette) << c.name;
  }
}

TEST(BuildScene, AccentAndBlankQuotes) {
  // Outer spaces and tabs are dropped and letter case is kept. Three or six hex digits pass; five
  // digits, a colour name or a space after the # gives the default #F47B2A.
  const std::pair<const char*, const char*> accents[] = {
      {" #abc\t", "#abc"},   {"#A1B2C3", "#A1B2C3"}, {"red", "#F47B2A"},
      {"#12345", "#F47B2A"}, {"", "#F47B2A"},        {"# abc", "#F47B2A"},
  };
  for (auto [given, want] : accents) {
    Settings settings;
    settings.accent = given;
    EXPECT_EQ(build(settings, Store{}, item("", "gen:0"), monitor(kPrimaryId, true)).accent, want)
        << given;
  }

  Store store;
  // Text made of nothing but stars and white space has no words to show, so it is handled like an
  // unknown id: the scene gets no quote.
  store.quotes = {own_quote("stars", "** * **"), own_quote("blank", " \n "),
                  own_quote("stressed", " *Begin* ")};
  const std::pair<const char*, bool> quotes[] = {
      {"stars", false}, {"blank", false}, {"stressed", true}, {"unknown", false}, {"", false}};
  for (auto [id, shown] : quotes) {
    Scene s = build(Settings{}, store, item(id, "gen:0"), monitor(kPrimaryId, true));
    EXPECT_EQ(s.quote.has_value(), shown) << id;
  }
}

TEST(BuildScene, ResolutionsPanelRule) {
  Store store;
  // A resolution is present in each row, so a missing panel can only come from the settings or the
  // monitor.
  store.resolutions = {testing::march_poster_line("r1")};
  struct Case {
    const char* name;
    bool hide_goals;
    bool enabled;
    Monitors monitors;
    bool primary;
    bool panel;
  };
  // The monitor id is the same in each row, so the primary flag alone tells the monitors apart.
  // Hidden goals win even when the panel is enabled for all monitors.
  const Case cases[] = {
      {"primary only, on the primary", false, true, Monitors::Primary, true, true},
      {"primary only, on another", false, true, Monitors::Primary, false, false},
      {"all, on another", false, true, Monitors::All, false, true},
      {"goals hidden", true, true, Monitors::All, true, false},
      {"turned off", false, false, Monitors::All, true, false},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.hide_goals = c.hide_goals;
    settings.resolutions.enabled = c.enabled;
    settings.resolutions.monitors = c.monitors;
    Scene s = build(settings, store, item("", "gen:0"), monitor(kSecondId, c.primary));
    EXPECT_EQ(s.resolutions.has_value(), c.panel) << c.name;
  }
}

// The calendar window ends 70 days after the first of the month, both ends included; the
// upcoming list stops at five.
TEST(BuildScene, EventsWindowAndLimits) {
  Store store;
  auto add = [&](const char* day) {
    Event e;
    e.id = day;
    e.title = std::string("on ") + day;
    e.date = day;
    store.events.push_back(e);
  };
  // The first and last days lie just outside the window. March and April have 61 days together, so
  // 1 May is 61 days after 1 March and 10 May is 70. Of the nine events, seven are marked.
  for (const char* day : {"2026-02-28", "2026-03-01", "2026-03-20", "2026-03-21", "2026-03-22",
                          "2026-04-01", "2026-04-02", "2026-05-10", "2026-05-11"})
    add(day);
  Settings settings;
  // More columns than a scene takes: 9 comes out as 4 below.
  settings.icon_columns = 9;
  settings.week_start = WeekStart::Sat;
  Scene s = build(settings, store, item("", "gen:0"), monitor(kPrimaryId, true));
  ASSERT_FALSE(s.marks.empty());
  EXPECT_EQ(s.marks.begin()->first, date("2026-03-01"));
  EXPECT_EQ(s.marks.rbegin()->first, date("2026-05-10"));  // 1 March + 70 days
  EXPECT_EQ(s.marks.size(), 7u);
  // Six events in the window fall after 18 March, so a count of five shows the limit at work. 1
  // March is marked but already past, so the list starts at 20 March.
  ASSERT_EQ(s.upcoming.size(), 5u);
  EXPECT_EQ(s.upcoming.front().date, date("2026-03-20"));
  EXPECT_EQ(s.icon_columns, 4u);
  EXPECT_EQ(s.week_start_day, 6u);
  EXPECT_EQ(s.today, date("2026-03-18"));

  // The events stay in the store; the setting alone empties the marks, the upcoming list and the
  // focus.
  settings.hide_goals = true;
  Scene hidden = build(settings, store, item("", "gen:0"), monitor(kPrimaryId, true));
  EXPECT_TRUE(hidden.marks.empty());
  EXPECT_TRUE(hidden.upcoming.empty());
  EXPECT_FALSE(hidden.focus);
}

TEST(BuildScene, MonitorGeometry) {
  DesktopMonitor m = monitor(kPrimaryId, true);
  // A negative left puts the monitor to the left of the desktop's origin. That offset must not
  // leak into the work area, which is relative to the monitor: x stays 48, not 48 - 2560 = -2512,
  // and the width is 2560 - 48 = 2512.
  m.left = -2560;
  m.width = 2560;
  m.height = 1440;
  m.work_x = 48;
  m.work_y = 0;
  m.work_width = 2512;
  m.work_height = 1440;
  Scene s = build(Settings{}, Store{}, item("", "gen:0"), m);
  EXPECT_EQ(s.width, 2560u);
  EXPECT_EQ(s.height, 1440u);
  EXPECT_EQ(s.work_area, (WorkArea{48, 0, 2512, 1440}));
  EXPECT_TRUE(s.primary);
}

}  // namespace
}  // namespace vt
