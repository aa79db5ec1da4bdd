/*
 * Checks the operations on the state that the tray, the settings page and the worker share, and
 * the object name that keeps instances on different data folders apart. The naming cases compare
 * the names that different spellings of a path give. The settings and store cases change a state
 * made on a temporary data folder, then look at the copy in memory and mostly also at the file
 * read back, since a change has to land in both. The folder object must exist before the state,
 * because saving and logging go to whatever folder the environment names at that moment.
 */
#include "app/app_state.h"

#include <gtest/gtest.h>

#include <thread>

#include "app_fixture.h"
#include "model/data_files.h"

namespace vt {
namespace {

using testdata::make_state;
using testdata::TempDataDir;

TEST(InstanceObjectName, OneNamePerDataFolderHoweverItIsSpelt) {
  struct Case {
    const char* override_path;
    const char* name;
  };
  // "/" becomes "\" and is then removed as trailing: the hash of nothing is the start value.
  const Case cases[] = {
      {"", "VistaneTray"},
      {"/", "VistaneTray-dev-14650fb0739d0383"},
      {"///", "VistaneTray-dev-14650fb0739d0383"},
      {"\\", "VistaneTray-dev-14650fb0739d0383"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(instance_object_name_for("VistaneTray", c.override_path), c.name)
        << c.override_path;
  }
  // A reference name for the comparisons below: prefix, "-dev-" and 16 hash digits.
  const std::string base = instance_object_name_for("VistaneTray", "/home/me/Vistane Dev");
  EXPECT_TRUE(base.starts_with("VistaneTray-dev-"));
  EXPECT_EQ(base.size(), std::string("VistaneTray-dev-").size() + 16);
  // Letter case, the kind of slash and trailing slashes do not make another folder.
  for (const char* same : {"/HOME/ME/VISTANE DEV", "/home/me/Vistane Dev/", "\\home\\me\\vistane dev\\\\",
                           "/home/me/Vistane Dev//"}) {
    EXPECT_EQ(instance_object_name_for("VistaneTray", same), base) << same;
  }
  // Inner blanks do count: the two blanks in the last path give a different hash.
  for (const char* other : {"/home/me/Vistane Dev2", "/home/me", "/home/me/Vistane  Dev"}) {
    EXPECT_NE(instance_object_name_for("VistaneTray", other), base) << other;
  }
  // Unicode lower-casing, and the same hash for both objects of one folder.
  EXPECT_EQ(instance_object_name_for("X", "/data/ÄÖ"), instance_object_name_for("X", "/data/äö"));
  // The prefixes are 29 and 11 characters long, so what is compared is the "-dev-" part with its
  // hash.
  EXPECT_EQ(instance_object_name_for("Local\\Vistane-single-instance", "/d").substr(29),
            instance_object_name_for("VistaneTray", "/d").substr(11));
}

TEST(InstanceObjectName, ReadsTheOverrideOfTheEnvironment) {
  TempDataDir data;
  EXPECT_EQ(instance_object_name("VistaneTray"),
            instance_object_name_for("VistaneTray", data.dir().string()));
  ::unsetenv("VISTANE_DATA_DIR");
  EXPECT_EQ(instance_object_name("VistaneTray"), "VistaneTray");
}

TEST(InitialLastChange, NewestPastHistoryTimeElseNow) {
  // The clock counts milliseconds and history times are seconds. An entry at 900,000 s gives
  // 900,000,000 ms, while 2,000,000 s lies after the clock's 1,000,000.5 s and is passed over,
  // which leaves 500 s as the newest in that case.
  const FixedClock clock(1'000'000'500);  // 1,000,000.5 s
  struct Case {
    const char* name;
    std::vector<std::int64_t> at;
    std::int64_t expected_ms;
  };
  const Case cases[] = {
      {"empty history", {}, 1'000'000'500},
      {"newest wins, wherever it stands", {400, 900'000, 700}, 900'000'000},
      {"a time in the future does not count", {2'000'000, 500}, 500'000},
      {"exactly now counts", {1'000'000}, 1'000'000'000},
      {"zero and negative times do not count", {0, -5}, 1'000'000'500},
  };
  for (const auto& c : cases) {
    Store store;
    for (auto at : c.at) store.history.push_back(testdata::history_item("", at));
    EXPECT_EQ(initial_last_change(store, clock), c.expected_ms) << c.name;
  }
}

TEST(UpdateSettings, TwoChangesLandingTogetherAreBothKept) {
  TempDataDir data;
  auto [sender, receiver] = make_worker_channel();
  auto state = make_state(sender);
  // The rounds are even, so the toggle must end where it began, at false, and the columns go from
  // 3 to 203. One lost toggle would leave true; a lost increment shows in the count, which is why
  // both kinds of change run against each other.
  constexpr int kRounds = 200;
  // A tray toggle and a page save, each a read-change-write of its own member.
  std::thread toggles([&] {
    for (int i = 0; i < kRounds; ++i) {
      update_settings(*state, [](Settings& s) { s.hide_goals = !s.hide_goals; });
    }
  });
  std::thread saves([&] {
    for (int i = 0; i < kRounds; ++i) {
      update_settings(*state, [](Settings& s) { s.icon_columns += 1; });
    }
  });
  toggles.join();
  saves.join();
  // Memory and file are compared separately: a save that wrote an older value after a newer one
  // would leave the shared copy right and the file wrong.
  const Settings shared = copy_settings(*state);
  const Settings saved = load_settings();
  EXPECT_EQ(shared.icon_columns, 3u + kRounds);
  EXPECT_EQ(shared.hide_goals, kRounds % 2 == 1);
  EXPECT_EQ(saved.icon_columns, 3u + kRounds);
  EXPECT_EQ(saved.hide_goals, shared.hide_goals);
}

TEST(UpdateSettings, AFailedSaveIsLoggedAndTheNewValueStillHolds) {
  TempDataDir data;
  // A folder where the file should be: the save cannot rename over it.
  std::filesystem::create_directories(settings_path());
  // The inner folder keeps the target from being empty, so a plain remove cannot clear the way for
  // the rename either.
  std::filesystem::create_directories(settings_path() / "x");
  auto [sender, receiver] = make_worker_channel();
  auto state = make_state(sender);
  Settings next;
  next.icon_columns = 7;
  replace_settings(*state, next);
  // The new value is in force for this run although nothing could be written.
  EXPECT_EQ(copy_settings(*state).icon_columns, 7u);
  EXPECT_NE(data.log().find("save settings: "), std::string::npos) << data.log();
}

TEST(StoreWorkerResult, TakesOnlyTheRotationMembersAndSaves) {
  TempDataDir data;
  auto [sender, receiver] = make_worker_channel();
  Store shared;
  // Stands for an edit made on the settings page after the worker took its copy. The worker's
  // store lacks both members, so taking it over whole would wipe them.
  shared.quotes.push_back(testdata::own_quote("mine-shared"));
  shared.favourites.push_back("fav");
  auto state = make_state(sender, shared);
  Store worker;  // an older copy: no quotes, no favourites
  worker.history.push_back(testdata::history_item("q1", 7));
  worker.cursor = 0;
  worker.originals["M"] = "/o.png";
  worker.original_paths["M"] = "/w.png";
  worker.original_position = 4;
  worker.last_photo_at = 99;
  worker.paused = true;
  store_worker_result(*state, worker);
  // The same expectations run over the state in memory and the file read back, which shows that
  // the merged store was saved and not the worker's copy.
  for (const Store& s : {state->store.get(), load_store()}) {
    EXPECT_EQ(s.history, worker.history);
    EXPECT_EQ(s.originals, worker.originals);
    EXPECT_EQ(s.original_paths, worker.original_paths);
    EXPECT_EQ(s.original_position, 4);
    EXPECT_EQ(s.last_photo_at, 99);
    EXPECT_TRUE(s.paused);
    ASSERT_EQ(s.quotes.size(), 1u);
    EXPECT_EQ(s.favourites, std::vector<std::string>{"fav"});
  }
}

}  // namespace
}  // namespace vt
