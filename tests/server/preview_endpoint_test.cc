/*
 * Checks the preview picture at three depths: the width and scaling arithmetic alone, the scene
 * chosen from settings, history and query, and the finished PNG from the API route. Most choices
 * are tested on the scene, where template, quote and colours can be read directly instead of from
 * pixels. Later checks in a test often build on settings changed by earlier ones, so their order
 * matters. The last test runs over real files and compares the data folder before and after.
 */
#include "server/preview_endpoint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "content/quotes/quote_packs.h"
#include "fake_app.h"
#include "model/folders.h"
#include "model/json_value.h"
#include "server/api_routes.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

const FixedClock kClock = FixedClock::at_local(2026, 12, 26);
// Must stay below kClock, since both are initialized in the order they are defined.
const CivilDate kToday = CivilDate::today(kClock);

struct PngSize {
  std::uint32_t w = 0, h = 0;
  friend bool operator==(const PngSize&, const PngSize&) = default;
};

// The IHDR's width and height, big-endian at bytes 16 and 20.
PngSize png_size(const ApiReply& r) {
  // An error reply or a picture too short for the header gives 0 x 0, which no case expects, so
  // the comparison fails instead of reading past the end.
  if (r.kind != ApiReply::Kind::kPng || r.png.size() < 24) return {};
  auto be32 = [&](std::size_t at) {
    // Each byte is widened before the shift, as a plain byte would be shifted as a signed int. The
    // bytes 00 00 02 80 give 2 x 256 + 128 = 640.
    return std::uint32_t{r.png[at]} << 24 | std::uint32_t{r.png[at + 1]} << 16 |
           std::uint32_t{r.png[at + 2]} << 8 | std::uint32_t{r.png[at + 3]};
  };
  return {be32(16), be32(20)};
}

TEST(PreviewEndpoint, PictureSizeFollowsTheMonitorAndTheClampedWidth) {
  struct Case {
    int monitor_w, monitor_h;  // 0: no monitor listed
    std::string query;
    PngSize want;
  };
  // The width defaults to 640 and is held within 160 to 1280; the height follows the monitor's
  // shape, as in 904 x 1440 / 2560 = 508.5. A value that is not a number, "-5" included, gives the
  // default and not the lower bound.
  const Case cases[] = {
      {0, 0, "", {640, 360}},
      {2560, 1440, "w=904", {904, 509}},  // 508.5 rounds away from zero
      {1920, 1080, "w=360", {360, 203}},  // 202.5 likewise
      {1920, 1080, "w=100", {160, 90}},
      {1920, 1080, "w=5000", {1280, 720}},
      {1920, 1080, "w=abc", {640, 360}},
      {1920, 1080, "w=-5", {640, 360}},
      {1920, 1080, "w=%2B800", {800, 450}},  // "+800" once decoded
  };
  for (const Case& c : cases) {
    FakeApp fake;
    if (c.monitor_w > 0) fake.monitors = {test_monitor("M1", c.monitor_w, c.monitor_h, true)};
    AppAccess app = fake.access(&kClock);
    const ApiReply r = route_api_request(app, "/api/preview", c.query, Json());
    // An assertion, so that a failed request shows its error text and the size is not read from
    // it.
    ASSERT_EQ(r.kind, ApiReply::Kind::kPng) << c.query << ": " << r.error.full();
    EXPECT_EQ(png_size(r), c.want) << c.monitor_w << " " << c.query;
  }
}

TEST(PreviewEndpoint, WidthReading) {
  // One leading plus is accepted, spaces are not. 4294967295 still fits 32 bits and is clamped to
  // 1280, while one more does not fit and counts as unreadable, giving 640. Zero is readable and
  // so is raised to 160.
  const std::pair<std::optional<std::string_view>, std::uint32_t> cases[] = {
      {std::nullopt, 640}, {"", 640},       {"+", 640},           {" 800", 640},
      {"800 ", 640},       {"++800", 640},  {"4294967295", 1280}, {"4294967296", 640},
      {"0", 160},          {"+1280", 1280}, {"1281", 1280},       {"900", 900},
  };
  for (const auto& [w, want] : cases) EXPECT_EQ(preview_width(w), want) << w.value_or("<none>");
}

TEST(PreviewEndpoint, ScalingCutsTheWorkAreaTowardZero) {
  Scene scene;
  scene.width = 2560;
  scene.height = 1440;
  scene.work_area = {-7, 13, 2559, 1399};
  // The factor is 904 / 2560 = 0.353125. The height of 508.5 is rounded up to 509, but the work
  // area's 2559 x 0.353125 = 903.65 is cut to 903.
  scale_scene_to_width(scene, 904);
  EXPECT_EQ(scene.width, 904u);
  EXPECT_EQ(scene.height, 509u);
  // -7 x 0.353125 = -2.47 and 13 x 0.353125 = 4.59, both cut toward zero.
  EXPECT_EQ(scene.work_area, (WorkArea{-2, 4, 903, 494}));
}

// Holds the inputs of preview_scene so that a test can change one and ask again; nothing is
// carried over between calls but these fields.
struct SceneWorld {
  Settings settings = default_settings();
  Store store;
  std::vector<DesktopMonitor> monitors;
  Scene scene(std::string_view query) {
    return preview_scene(settings, store, monitors, query, kToday);
  }
};

TEST(PreviewEndpoint, MonitorAndSlotChoice) {
  SceneWorld w;
  // The first listed monitor is not managed; the wallpaper of each managed one takes its quote
  // from its managed slot: "P" slot 0, "S" slot 1.
  w.monitors = {test_monitor("U", 1280, 1024, false), test_monitor("P", 1920, 1080, true),
                test_monitor("S", 2560, 1440, false)};
  // Takes "U" out of the slot count, which moves "P" and "S" up to slots 0 and 1.
  w.settings.monitors["U"].managed = false;
  w.store.quotes = {own_quote("q0", "First quote"), own_quote("q1", "Second quote"),
                    own_quote("q2", "Third quote")};
  HistoryItem item;
  item.quote = "q0";
  // "S" is third in the list but second among the managed, so counting listed positions would
  // wrongly pick "q2" for it, and "q1" for "P".
  item.extra_quotes = {"q1", "q2"};
  w.store.history = {item};

  struct Case {
    std::string query;
    std::uint32_t width;
    std::string quote;
  };
  // The three monitors differ in width, so the width alone tells which one was chosen.
  const Case cases[] = {
      {"monitor=S", 2560, "q1"},
      {"monitor=P", 1920, "q0"},
      {"", 1920, "q0"},              // no monitor asked: the primary one
      {"monitor=nope", 1920, "q0"},  // an unknown id: the primary one
      {"monitor=U", 1280, "q0"},     // not managed: its listed position, 0
  };
  for (const Case& c : cases) {
    const Scene s = w.scene(c.query);
    EXPECT_EQ(s.width, c.width) << c.query;
    ASSERT_TRUE(s.quote) << c.query;
    EXPECT_EQ(s.quote->id, c.quote) << c.query;
  }

  // Without a primary monitor the first listed one; without any, the placeholder.
  w.monitors[1].primary = false;
  // Only "P" was primary, so now "U" comes first with its 1280.
  EXPECT_EQ(w.scene("").width, 1280u);
  w.monitors.clear();
  // With an empty list the id asked for has nothing to match.
  const Scene placeholder = w.scene("monitor=S");
  EXPECT_EQ(placeholder.width, 1920u);
  EXPECT_EQ(placeholder.height, 1080u);
  EXPECT_EQ(placeholder.work_area, (WorkArea{0, 0, 1920, 1040}));
  EXPECT_TRUE(placeholder.primary);
}

TEST(PreviewEndpoint, EmptyHistoryShowsTheSampleQuoteAndPhoto) {
  SceneWorld w;
  // The store is untouched, so there is no history item to take a quote or photo from.
  const Scene s = w.scene("");
  ASSERT_TRUE(s.quote);
  EXPECT_EQ(s.quote->id, kSampleQuoteId);
  ASSERT_TRUE(s.photo_path);
  EXPECT_EQ(s.photo_path->stem(), "kinney-lake");
}

TEST(PreviewEndpoint, SettingsAndQueryOverrides) {
  SceneWorld w;
  w.monitors = {test_monitor("P", 1920, 1080, true)};
  // The text has 87 characters. Its length matters below, where a poster tile has to show a sample
  // quote in its place.
  const std::string long_text =
      "A quote much too long for any poster look, since it runs on and on past seventy letters";
  w.store.quotes = {own_quote("long", long_text)};
  HistoryItem item;
  item.quote = "long";
  item.photo = "gen:3";
  item.template_ = Template::B;
  item.look = PosterLook::Frame;
  w.store.history = {item};
  // Differs from the full picture on purpose, so that a tile overriding the mode can be told from
  // one that does not.
  w.settings.monitors["P"].mode = ContentMode::Calendar;
  w.settings.rotate_templates = true;
  w.settings.poster_rotate = true;

  // Rotation on: the current wallpaper's template and look; off: the settings' own.
  EXPECT_EQ(w.scene("").template_, Template::B);
  EXPECT_EQ(w.scene("").look, PosterLook::Frame);
  w.settings.rotate_templates = false;
  // The settings' template and look differ from the history item's B and Frame, so each result
  // shows its source.
  w.settings.template_ = Template::C;
  w.settings.poster_rotate = false;
  w.settings.poster_look = PosterLook::Marker;
  EXPECT_EQ(w.scene("").template_, Template::C);
  EXPECT_EQ(w.scene("").look, PosterLook::Marker);
  EXPECT_EQ(w.scene("").content_mode, ContentMode::Calendar);

  // A template tile shows the full picture whatever the monitor's mode.
  const Scene c = w.scene("template=terminal");
  // The settings already say C here, so it is the content mode below that proves the tile was
  // recognised.
  EXPECT_EQ(c.template_, Template::C);
  EXPECT_EQ(c.content_mode, ContentMode::Full);
  // An unknown template name is no tile, and the monitor's calendar mode stays.
  EXPECT_EQ(w.scene("template=zz").content_mode, ContentMode::Calendar);

  // A poster tile never shows the long quote's fall-back to template A.
  const Scene poster = w.scene("template=d&look=ink");
  EXPECT_EQ(poster.template_, Template::D);
  EXPECT_EQ(poster.look, PosterLook::Ink);
  ASSERT_TRUE(poster.quote);
  EXPECT_EQ(poster.quote->id, kPosterSampleQuoteId);
  // The key alone is enough, whatever its value.
  w.settings.template_ = Template::D;
  w.settings.monitors["P"].mode = ContentMode::Full;  // calendar content is always a poster
  EXPECT_EQ(w.scene("look=").quote->id, kPosterSampleQuoteId);
  EXPECT_EQ(w.scene("").quote->id, "long");  // the main preview: as the wallpaper is
  const Scene b = w.scene("template=b&look=ink");
  EXPECT_EQ(b.template_, Template::B);
  // The look key brings in the sample quote only for a poster; with template B the wallpaper's own
  // quote stays.
  EXPECT_EQ(b.quote->id, "long");

  // The colour group follows the final template and look.
  EXPECT_EQ(b.text_colour, "#fff");
  // The settings hold template D at this point, so colours taken before the query's override would
  // have given a poster palette here.
  EXPECT_FALSE(b.poster_palette);
  EXPECT_TRUE(poster.poster_palette);
  EXPECT_NE(poster.text_colour, "#fff");  // ink is a light poster
  EXPECT_NE(poster.text_colour, w.scene("template=d&look=stack").text_colour);

  // Layout: exactly "full" or "calendar".
  w.settings.poster_layout = PosterLayout::Calendar;
  // The setting is the opposite of the layout asked for each time, so an ignored key cannot pass
  // unnoticed.
  EXPECT_EQ(w.scene("layout=FULL").poster_layout, PosterLayout::Calendar);
  EXPECT_EQ(w.scene("layout=full").poster_layout, PosterLayout::Full);
  w.settings.poster_layout = PosterLayout::Full;
  EXPECT_EQ(w.scene("layout=calendar").poster_layout, PosterLayout::Calendar);
}

TEST(PreviewEndpoint, SettingsMemberMustBeARecord) {
  FakeApp fake;
  AppAccess app = fake.access(&kClock);
  // A settings member that is present but null is an error, not the same as a missing one.
  const ApiReply bad = route_api_request(app, "/api/preview", "w=160",
                                         *json_value_from_text(R"({"settings": null})"));
  ASSERT_EQ(bad.kind, ApiReply::Kind::kError);
  EXPECT_NE(bad.error.full().find("struct Settings"), std::string::npos) << bad.error.full();
  // No settings member, a record with only some fields, and a body that is not an object all still
  // give a picture. No monitor is listed, so 160 wide means 90 high.
  for (const char* body : {R"({"other": 1})", R"({"settings": {"template": "d"}})", "[1]"}) {
    const ApiReply r = route_api_request(app, "/api/preview", "w=160", *json_value_from_text(body));
    EXPECT_EQ(png_size(r), (PngSize{160, 90})) << body << ": " << r.error.full();
  }
}

// Every file under the folder with its bytes.
std::map<std::string, std::string> tree(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    std::ostringstream bytes;
    if (e.is_regular_file()) bytes << std::ifstream(e.path(), std::ios::binary).rdbuf();
    // Folders are entered too, with empty content, so a new empty folder also shows up in a
    // comparison.
    out[fs::relative(e.path(), dir).string()] = bytes.str();
  }
  return out;
}

TEST(PreviewEndpoint, ChangesNoFile) {
  const fs::path data = fs::path(VT_TEST_OUTPUT_DIR) / "preview_changes_nothing";
  // Clears what an earlier run left, so that the snapshot holds only the files written below.
  fs::remove_all(data);
  ::setenv("VISTANE_DATA_DIR", data.c_str(), 1);
  Settings settings = default_settings();
  settings.template_ = Template::D;
  Store store;
  HistoryItem item;
  item.quote = "sicp-people";
  item.photo = "kinney-lake";
  store.history = {item};
  ASSERT_TRUE(save_settings(settings));
  ASSERT_TRUE(save_store(store));
  fs::create_directories(renders_dir());
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // snapshot is taken.
  std::ofstream(renders_dir() / "0-1700000000000.png") << "picture";
  const auto before = tree(data);

  // Over the files themselves, as the browser tests' server runs it.
  AppAccess app;
  // Each call loads from disk again, so a loader that wrote something back would be caught.
  app.copy_settings = [] { return load_settings(); };
  app.copy_store = [] { return load_store(); };
  app.fonts = &test_fonts();
  const char* queries[] = {"w=160", "w=160&template=d&look=ink", "w=160&template=b",
                           "w=160&layout=full"};
  // Fifty rounds of each query, so that a write or clean-up that happens only now and then has a
  // chance to show.
  for (int i = 0; i < 200; ++i) {
    const ApiReply r = route_api_request(app, "/api/preview", queries[i % 4], Json());
    ASSERT_EQ(r.kind, ApiReply::Kind::kPng) << r.error.full();
  }
  // Catches added, removed and altered files alike; file times are not compared.
  EXPECT_EQ(tree(data), before);
  ::unsetenv("VISTANE_DATA_DIR");
}

}  // namespace
}  // namespace vt
