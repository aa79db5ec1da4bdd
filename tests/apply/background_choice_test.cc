/*
 * Checks how a step picks its background and when it needs a new one. pick_photo draws from a list
 * of candidates, choose_background_id applies the configured source and its fall-backs, and
 * new_backgrounds_due decides from the history, the time and the settings whether to choose at
 * all. Random choices are tested over a run of seeds, so the checks speak about the set of
 * possible results and not about one lucky draw.
 */
#include "apply/background_choice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "apply_fixtures.h"

namespace vt {
namespace {
namespace fs = std::filesystem;
using testing::fixture_photos;

// The id has the same "file:" form that choose_background_id returns for pictures from a folder.
PhotoEntry folder_entry(const fs::path& path) {
  PhotoEntry e;
  e.id = "file:" + path.string();
  e.path = path;
  e.pack = "My folder";
  return e;
}

// The path leads nowhere on purpose: if the choice tried to read starter photos, these candidates
// would be rejected.
PhotoEntry starter(const std::string& id) {
  PhotoEntry e;
  e.id = id;
  e.path = "/nowhere/" + id + ".jpg";  // a starter photo is taken without reading it
  e.credit = "Photo · Someone · CC0";
  return e;
}

TEST(PickPhoto, UnreadableFolderImagesAreNeverChosen) {
  const std::vector<PhotoEntry> candidates = {
      folder_entry(fixture_photos() / "broken.jpg"), folder_entry(fixture_photos() / "lake.jpg"),
      folder_entry(fixture_photos() / "missing.png"), folder_entry(fixture_photos() / "shore.png")};
  std::set<std::string> seen;
  for (std::uint64_t seed = 1; seed <= 64; ++seed) {
    RandomState rng{seed};
    auto id = pick_photo(candidates, rng, {});
    ASSERT_TRUE(id) << seed;
    seen.insert(*id);
  }
  // Equality checks both sides: the broken and the missing file never came up, and each readable
  // one did within 64 seeds.
  EXPECT_EQ(seen, (std::set<std::string>{candidates[1].id, candidates[3].id}));

  RandomState rng{7};
  // With no readable candidate the result is nullopt, the same as for an empty list.
  EXPECT_EQ(pick_photo({candidates[0], candidates[2]}, rng, {}), std::nullopt);
  EXPECT_EQ(pick_photo({}, rng, {}), std::nullopt);
}

TEST(PickPhoto, AvoidedIdsOnlyWhenNothingElseIsLeft) {
  const std::vector<PhotoEntry> candidates = {starter("a"), starter("b"), starter("c")};
  const std::vector<std::string> avoid = {"a", "c"};
  for (std::uint64_t seed = 1; seed <= 32; ++seed) {
    RandomState rng{seed};
    EXPECT_EQ(pick_photo(candidates, rng, avoid), "b") << seed;
  }
  // Everything avoided: any candidate still does.
  const std::vector<std::string> all = {"a", "b", "c"};
  RandomState rng{3};
  EXPECT_TRUE(pick_photo(candidates, rng, all));
  // The result holds positions in the candidate list, not ids: "b" is at index 1.
  EXPECT_EQ(photo_indexes_not_excluded(candidates, avoid), (std::vector<std::size_t>{1}));
}

TEST(ChooseBackgroundId, SourcesAndFallBacks) {
  // A folder of files that only look like pictures: the starter photos stand in.
  const fs::path bad = fs::path(VT_TEST_OUTPUT_DIR) / ("bad-photos-" + std::to_string(::getpid()));
  // The process id in the folder name keeps test runs at the same time from sharing it.
  fs::create_directories(bad);
  std::ofstream(bad / "one.jpg") << "no";
  std::ofstream(bad / "two.png") << "no";
  const std::set<std::string> starters = {"rubjerg-lighthouse", "kinney-lake", "shore"};

  Settings settings;
  settings.background_source = BackgroundSource::Folder;
  settings.folder = bad.string();
  for (std::uint64_t seed = 1; seed <= 16; ++seed) {
    RandomState rng{seed};
    // A starter id has no "file:" prefix, so this also shows that nothing was taken from the bad
    // folder.
    EXPECT_TRUE(starters.contains(choose_background_id(settings, rng, {}, fixture_photos())));
  }
  settings.folder = fixture_photos().string();
  for (std::uint64_t seed = 1; seed <= 16; ++seed) {
    RandomState rng{seed};
    const std::string id = choose_background_id(settings, rng, {}, fixture_photos());
    EXPECT_TRUE(id.starts_with("file:" + fixture_photos().string())) << id;
    EXPECT_FALSE(id.ends_with("broken.jpg"));
  }
  // Generated backgrounds take the two low bits of the raw next state, not of the scrambled draw.
  settings.background_source = BackgroundSource::Generated;
  for (std::uint64_t seed : {1ULL, 2ULL, 0x9E3779B97F4A7C15ULL, 12345678901ULL}) {
    RandomState rng{seed};
    RandomState copy{seed};
    // The copy is advanced once to foretell the state. Its two low bits give a number from 0 to 3,
    // so the ids run from "gen:0" to "gen:3".
    const std::uint64_t state = advance(copy);
    EXPECT_EQ(choose_background_id(settings, rng, {}, fixture_photos()),
              "gen:" + std::to_string(state & 3));
    // The choice uses up exactly one draw. A second one would shift the random choices that
    // follow.
    EXPECT_EQ(rng.state, state);
  }
  // No photo anywhere: generated as well.
  settings.background_source = BackgroundSource::Photos;
  RandomState rng{5};
  // The bad folder is passed as the starter folder here, so the photo source has nothing to offer.
  EXPECT_TRUE(choose_background_id(settings, rng, {}, bad).starts_with("gen:"));
  fs::remove_all(bad);
}

TEST(NewBackgroundsDue, Rules) {
  // 2026-03-18 00:30 local at UTC+2.
  const FixedClock clock = FixedClock::at_local(2026, 3, 18, 0, 30, 0, 120);
  // This moment is 22:30 on the 17th in UTC, so a rule that counted UTC days would fail the daily
  // cases: 1800 seconds earlier is 00:00 local on the 18th, 1860 seconds earlier is 23:59 on the
  // 17th.
  const std::int64_t now = clock.unix_seconds();
  struct Case {
    const char* name;
    NewPhoto rule;
    BackgroundSource source;
    const char* newest_photo;  // nullptr: empty history
    std::int64_t last_photo_at;
    bool due;
  };
  using enum NewPhoto;
  const BackgroundSource photos = BackgroundSource::Photos;
  const BackgroundSource generated = BackgroundSource::Generated;
  // The extreme stamps guard the arithmetic: now minus INT64_MIN does not fit in 64 signed bits. A
  // stamp five seconds ahead counts as due, though the time passed is below an hour. The rows that
  // switch source are stamped `now` under the daily rule, so the change of source alone can make
  // them due. A bare "gen" has no colon and counts as a photo.
  const Case cases[] = {
      {"empty history", Hourly, photos, nullptr, now, true},
      {"every quote", EveryQuote, photos, "kinney-lake", now, true},
      {"hourly, 3599 s", Hourly, photos, "kinney-lake", now - 3599, false},
      {"hourly, 3600 s", Hourly, photos, "kinney-lake", now - 3600, true},
      {"hourly, stamped in the future", Hourly, photos, "kinney-lake", now + 5, true},
      {"hourly, far past", Hourly, photos, "kinney-lake", INT64_MIN, true},
      {"daily, earlier the same local day", Daily, photos, "kinney-lake", now - 1800, false},
      {"daily, the local day before, 31 minutes ago", Daily, photos, "kinney-lake", now - 1860,
       true},
      {"daily, no local time for it", Daily, photos, "kinney-lake", INT64_MAX, true},
      {"generated after a photo", Daily, generated, "kinney-lake", now, true},
      {"photos after a generated one", Daily, photos, "gen:2", now, true},
      {"a folder after a generated one", Daily, BackgroundSource::Folder, "gen:0", now, true},
      {"generated after a generated one", Daily, generated, "gen:3", now, false},
      {"too short to be generated", Daily, generated, "gen", now, true},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.new_photo = c.rule;
    settings.background_source = c.source;
    Store store;
    store.last_photo_at = c.last_photo_at;
    // Without an item the history stays empty, and backgrounds are due even though the stamp says
    // `now`.
    if (c.newest_photo) store.history.push_back(testing::item("q", c.newest_photo));
    EXPECT_EQ(new_backgrounds_due(settings, store, now, clock), c.due) << c.name;
  }
}

}  // namespace
}  // namespace vt
