/*
 * Builds the state reply from settings, history and monitors held in memory and compares the JSON.
 * World lends its members through callbacks, so a test can change them and build again to see the
 * effect. One test compares a nearly empty state with a full expected text, one follows quotes to
 * monitors, and one feeds in missing items, errors and folders. The fixed clock keeps the periods
 * the same on any day.
 */
#include "server/state_reply.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "content/quotes/quote_packs.h"
#include "fake_app.h"
#include "model/json_value.h"
#include "model/settings_json.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// Saturday 26 December 2026, noon.
const FixedClock kClock = FixedClock::at_local(2026, 12, 26);

// The default size is landscape; tests swap width and height for a portrait screen.
DesktopMonitor monitor(std::string id, std::uint64_t index, bool primary, int w = 1920,
                       int h = 1080) {
  DesktopMonitor m;
  m.id = std::move(id);
  m.index = index;
  m.width = w;
  m.height = h;
  m.primary = primary;
  return m;
}

struct World {
  Settings settings = default_settings();
  Store store;
  // Held as a Result so that a test can put an error in place of the list.
  Result<std::vector<DesktopMonitor>> monitors = std::vector<DesktopMonitor>{};

  // Sets only the callbacks that these tests need. They capture this and copy at call time, so a
  // change made to the World later shows in the next reply.
  AppAccess access() {
    AppAccess a;
    a.copy_settings = [this] { return settings; };
    a.copy_store = [this] { return store; };
    a.status = [] { return std::string("Applied to 2 monitors"); };
    a.list_monitors = [this] { return monitors; };
    a.clock = &kClock;
    return a;
  }
};

TEST(StateReply, EmptyHistoryGolden) {
  World w;
  w.monitors = std::vector<DesktopMonitor>{monitor("\\\\.\\DISPLAY1", 0, true),
                                           monitor("\\\\.\\DISPLAY2", 1, false, 1080, 1920)};
  Json reply = build_state_reply(w.access());

  // The parts that come from elsewhere whole: the settings record, the starter photos and the
  // two packs.
  EXPECT_EQ(reply["settings"], settings_to_json(default_settings()));
  EXPECT_EQ(reply["settings"].size(), 40u);
  EXPECT_EQ(reply["seed_count"], load_seed_pack().size());
  EXPECT_EQ(reply["motto_count"], load_motto_pack().size());
  EXPECT_GT(reply["seed_count"].get<int>(), 0);
  ASSERT_TRUE(reply["photos"].is_array());
  ASSERT_FALSE(reply["photos"].empty());
  // These four were checked above and are too long to spell out. Without them 17 keys remain,
  // which the expected text lists in full.
  for (const char* k : {"settings", "seed_count", "motto_count", "photos"}) reply.erase(k);

  // Days gone include today: 26 gone and 5 left make the 31 of December, and 360 and 5 the 365 of
  // the year. Weeks run from Sunday to Saturday, so this Saturday ends its week with 7 gone and 0
  // left. The second monitor, portrait and not primary, gets the mode "quote" without any saved
  // profile.
  const Json golden = *json_value_from_text(R"({
    "current": {"photo": null, "quote": null, "template": null},
    "events": [], "favourites": [], "folder_count": 0, "hidden": [],
    "looks": [{"id": "ink", "name": "Ink"}, {"id": "stack", "name": "Stack"},
              {"id": "frame", "name": "Frame"}, {"id": "box", "name": "Box"},
              {"id": "marker", "name": "Marker"}, {"id": "minimal", "name": "Minimal · Black"},
              {"id": "minimal-sand", "name": "Minimal · Sand"},
              {"id": "minimal-white", "name": "Minimal · White"},
              {"id": "photo", "name": "Photo"}],
    "mine": [],
    "monitors": [
      {"id": "\\\\.\\DISPLAY1", "index": 0, "w": 1920, "h": 1080, "primary": true,
       "profile": {"managed": true, "mode": "full", "template": null}, "quote_chars": 0},
      {"id": "\\\\.\\DISPLAY2", "index": 1, "w": 1080, "h": 1920, "primary": false,
       "profile": {"managed": true, "mode": "quote", "template": null}, "quote_chars": 0}],
    "packs": ["Mountains", "Forest", "Space", "Desert", "Coast"],
    "paused": false, "policy": null, "screensaver_policy": null,
    "resolution_periods": {
      "month": {"days": 31, "gone": 26, "label": "December", "last": "2026-12-31",
                "left": 5, "next": "2027-01-01", "period": "month", "prev": "2026-11-01",
                "start": "2026-12-01", "when": "current", "year": 2026},
      "week": {"days": 7, "gone": 7, "label": "Week 52", "last": "2026-12-26", "left": 0,
               "next": "2026-12-27", "period": "week", "prev": "2026-12-13",
               "start": "2026-12-20", "when": "current", "year": 2026},
      "year": {"days": 365, "gone": 360, "label": "2026", "last": "2026-12-31", "left": 5,
               "next": "2027-01-01", "period": "year", "prev": "2025-01-01",
               "start": "2026-01-01", "when": "current", "year": 2026}},
    "shown": {}, "status": "Applied to 2 monitors", "update_available": null,
    "version": "0.3.0"})");
  EXPECT_EQ(reply, golden) << reply.dump(1);
  // 21 keys in all, in sorted order on the wire.
  EXPECT_EQ(build_state_reply(w.access()).size(), 21u);
}

TEST(StateReply, EachMonitorCountsTheQuoteOfItsSlot) {
  World w;
  // The asterisks are marks and not counted: the first text has 13 characters with them and 11
  // without.
  w.store.quotes = {own_quote("mine-a", "Do *this* now"),  // 11 without the asterisks
                    own_quote("mine-bn", "\u0986\u09AE\u09BF *\u09A4\u09C1\u09AE\u09BF*")};
  HistoryItem item;
  item.quote = "mine-a";
  item.photo = "kinney-lake";
  item.template_ = Template::C;
  // One extra quote for three managed monitors, so the last of them has to fall back.
  item.extra_quotes = {"mine-bn"};
  w.store.history = {item};
  w.settings.monitors["\\\\.\\DISPLAY2"].managed = false;
  // Four monitors cover the cases in one list: the main quote, no slot, an extra quote, and a slot
  // beyond the extras.
  w.monitors = std::vector<DesktopMonitor>{
      monitor("\\\\.\\DISPLAY1", 0, true), monitor("\\\\.\\DISPLAY2", 1, false),
      monitor("\\\\.\\DISPLAY3", 2, false), monitor("\\\\.\\DISPLAY4", 3, false)};
  const Json reply = build_state_reply(w.access());
  std::vector<int> chars;
  // Collected in the order of the reply, which is expected to be that of the monitor list.
  for (const Json& m : reply["monitors"]) chars.push_back(m["quote_chars"].get<int>());
  // Slot 0 the item's quote; the unmanaged monitor takes no slot; slot 1 the first extra
  // quote (eight characters, twenty-two bytes); slot 2 has no extra quote, so the item's.
  EXPECT_EQ(chars, (std::vector<int>{11, 0, 8, 11}));
  EXPECT_EQ(reply["monitors"][1]["profile"]["managed"], false);

  EXPECT_EQ(reply["current"]["quote"]["id"], "mine-a");
  EXPECT_EQ(reply["current"]["template"], "c");
  EXPECT_EQ(reply["current"]["photo"]["id"], "kinney-lake");
  EXPECT_EQ(reply["current"]["photo"]["title"], "Picos de Europa");
  EXPECT_TRUE(reply["current"]["photo"]["credit"].get<std::string>().starts_with("Photo · "));
  // Only the item's main quote is counted as shown; the extra quote "mine-bn" does not appear.
  EXPECT_EQ(reply["shown"], Json({{"mine-a", 1}}));
}

TEST(StateReply, FallBacksKeepTheRestOfTheReply) {
  World w;
  HistoryItem gone;
  gone.quote = "mine-deleted";
  gone.photo = "no-such-photo";
  gone.template_ = Template::D;
  HistoryItem kept = gone;
  kept.quote = "mine-a";
  kept.photo = "kinney-lake";
  w.store.quotes = {own_quote("mine-a", "Kept")};
  // The deleted quote stands on both sides of the good one, so moving the cursor from the first
  // item to the second changes what is current, while the counts stay the same.
  w.store.history = {gone, kept, gone};
  // A failed listing must give an empty array and leave the other keys in place.
  w.monitors = std::unexpected(Error("EnumDisplayMonitors failed"));

  const fs::path folder = fs::path(VT_TEST_OUTPUT_DIR) / "state_reply_folder";
  fs::remove_all(folder);
  fs::create_directories(folder);
  // The files hold just an "x", so the count of 2 goes by name: .PNG counts despite its capitals
  // and .txt does not.
  for (const char* f : {"a.jpg", "b.PNG", "notes.txt"}) std::ofstream(folder / f) << "x";
  w.settings.folder = folder.string();

  Json reply = build_state_reply(w.access());
  EXPECT_EQ(reply["monitors"], Json::array());
  EXPECT_EQ(reply["folder_count"], 2);
  // The item's quote is gone: no quote, but its photo lookup and template still stand.
  EXPECT_EQ(reply["current"], Json({{"photo", nullptr}, {"quote", nullptr}, {"template", "d"}}));
  // Counts come from the history alone, so a quote that no longer exists is still counted, here
  // twice.
  EXPECT_EQ(reply["shown"], Json({{"mine-a", 1}, {"mine-deleted", 2}}));
  EXPECT_EQ(reply.size(), 21u);

  // Only the cursor moves; the second item has both a known quote and a known photo.
  w.store.cursor = 1;
  reply = build_state_reply(w.access());
  EXPECT_EQ(reply["current"]["quote"]["text"], "Kept");
  EXPECT_EQ(reply["current"]["photo"]["id"], "kinney-lake");

  w.store.cursor = 3;  // past the end: no item
  // A folder that does not exist counts as 0 files and does not fail the reply.
  w.settings.folder = (folder / "missing").string();
  reply = build_state_reply(w.access());
  EXPECT_EQ(reply["current"],
            Json({{"photo", nullptr}, {"quote", nullptr}, {"template", nullptr}}));
  EXPECT_EQ(reply["folder_count"], 0);
}

}  // namespace
}  // namespace vt
