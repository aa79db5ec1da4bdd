/*
 * Runs whole wallpaper steps against simulated monitors and checks what each leaves in three
 * places: the wallpapers shown, the renders and originals folders, and the store. A test lays out
 * its monitors, sets failures or settings, calls apply() and reads those places back. Together the
 * checks pin an order: the policy lock is tested first, the user's pictures are backed up before
 * the renders folder is made, and the monitors are set after that. Picture names carry the clock's
 * milliseconds, so moving the clock between steps gives the next picture a new name.
 */
#include "apply/apply_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "apply/original_wallpapers.h"
#include "platform/registry.h"
#include "sim_apply_fixture.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;

class ApplyPipeline : public testing::SimApplyTest {
 protected:
  // The file names in the renders folder that begin with `prefix`.
  std::set<std::string> renders_named(const std::string& prefix) {
    // directory_iterator throws when the folder is missing, so the renders folder must exist
    // before this is called.
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(renders())) {
      const std::string name = e.path().filename().string();
      // An empty prefix matches every name. A prefix with its dash, such as "1-", keeps "10-5.png"
      // out of the count for index 1.
      if (name.starts_with(prefix)) out.insert(name);
    }
    return out;
  }
};

TEST(ApplyPaths, InsideByWholeComponentsAndTheOriginalsBesideTheRenders) {
  EXPECT_TRUE(path_is_inside("/d/local/renders/0-1.png", "/d/local/renders"));
  // Dots are resolved before comparing: "sub/.." cancels out and the file stays inside.
  EXPECT_TRUE(path_is_inside("/d/local/renders/sub/../0-1.png", "/d/local/renders/"));
  // A plain string prefix would accept this one, since "renders2" begins with "renders".
  EXPECT_FALSE(path_is_inside("/d/local/renders2/0-1.png", "/d/local/renders"));
  // Resolves to /d/local/0-1.png, which is outside, although the text begins with the whole folder
  // path.
  EXPECT_FALSE(path_is_inside("/d/local/renders/../0-1.png", "/d/local/renders"));
  EXPECT_FALSE(path_is_inside("/d/local/0-1.png", "/d/local/renders"));
  EXPECT_EQ(originals_dir_for("/d/local/renders"), fs::path("/d/local/originals"));
  // With the trailing slash, parent_path() alone gives "/d/local/renders", and the originals would
  // land inside the renders folder.
  EXPECT_EQ(originals_dir_for("/d/local/renders/"), fs::path("/d/local/originals"));
  // The root is its own parent, so the originals folder ends up directly beneath it.
  EXPECT_EQ(originals_dir_for("/"), fs::path("/originals"));
}

TEST_F(ApplyPipeline, APolicyLockChangesNothing) {
  set_monitors({picture("a.jpg")});
  ASSERT_TRUE(
      sim_->RegSetKeyValueW(u"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\"
                            u"ActiveDesktop",
                            u"NoChangingWallPaper", RegValue(std::uint32_t{1})));
  // Set so that lifting the pause before the lock check would show up in the comparison with
  // `before`.
  store_.paused = true;
  const Store before = store_;
  // Drops the calls logged so far, so the loop below judges those of the step alone.
  forget_calls();

  auto result = apply();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().full(),
            "The wallpaper is locked on this PC: Group Policy: NoChangingWallPaper");
  EXPECT_EQ(store_, before);
  // Registry reads are the one kind of call allowed; a desktop call here would mean the step went
  // on past the lock.
  for (const auto& call : call_names()) EXPECT_EQ(call, "RegGetValueW");
  EXPECT_FALSE(fs::exists(renders()));
}

TEST_F(ApplyPipeline, SetsEachManagedMonitorAndKeepsItsOriginal) {
  const std::string a = picture("a.jpg");
  const std::string b = picture("b.png");
  set_monitors({a, b});
  store_.paused = true;

  auto result = apply();
  ASSERT_TRUE(result) << result.error().full();
  // The clock has not moved since the step, so this is the number in the picture names: index,
  // dash, milliseconds.
  const std::string ms = std::to_string(clock_.unix_ms());
  ASSERT_EQ(result->pictures.size(), 2u);
  EXPECT_EQ(result->pictures[0],
            (AppliedPicture{"mon-0", (renders() / ("0-" + ms + ".png")).string()}));
  EXPECT_EQ(result->pictures[1],
            (AppliedPicture{"mon-1", (renders() / ("1-" + ms + ".png")).string()}));
  EXPECT_EQ(wallpaper_of(0), result->pictures[0].path);
  EXPECT_EQ(wallpaper_of(1), result->pictures[1].path);
  EXPECT_TRUE(file_bytes(result->pictures[0].path).starts_with("\x89PNG"));

  // A back-up is named after the monitor's index and keeps the extension of the user's file, .jpg
  // here and .png below.
  EXPECT_EQ(store_.originals.at("mon-0"), (originals() / "original-0.jpg").string());
  EXPECT_EQ(store_.originals.at("mon-1"), (originals() / "original-1.png").string());
  EXPECT_EQ(store_.original_paths.at("mon-0"), a);
  EXPECT_EQ(file_bytes(originals() / "original-1.png"), file_bytes(b));
  // Two monitors were set, yet the step adds a single history item.
  EXPECT_EQ(store_.history.size(), 1u);
  EXPECT_FALSE(store_.paused);

  // The next step finds the program's own pictures and records nothing new.
  const Store after_first = store_;
  clock_.advance_ms(1000);
  ASSERT_TRUE(apply(2));
  EXPECT_EQ(store_.originals, after_first.originals);
  EXPECT_EQ(store_.original_paths, after_first.original_paths);
}

TEST_F(ApplyPipeline, MoreMonitorsThanAreDrawnAtOnceAreAllSetInOrder) {
  set_monitors({picture("a.jpg"), picture("b.jpg"), std::nullopt, std::nullopt, std::nullopt});
  auto result = apply();
  ASSERT_TRUE(result) << result.error().full();
  ASSERT_EQ(result->pictures.size(), 5u);
  // Results are matched by position, so drawing in batches must neither reorder the pictures nor
  // hand one to the wrong monitor.
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(result->pictures[i].monitor_id, "mon-" + std::to_string(i));
    EXPECT_EQ(wallpaper_of(i), result->pictures[i].path);
    EXPECT_TRUE(file_bytes(result->pictures[i].path).starts_with("\x89PNG"));
  }
}

TEST_F(ApplyPipeline, AFailureOnTheSecondMonitorKeepsTheFirstOnesPicture) {
  const std::string a = picture("a.jpg");
  set_monitors({a, picture("b.jpg")});
  // The first monitor is already set when this failure comes, so the step ends half done and
  // nothing is rolled back.
  fail_call("SetWallpaper", "mon-1");

  auto result = apply();
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().full().starts_with("SetWallpaper failed (0x80004005)"))
      << result.error().full();
  EXPECT_TRUE(path_is_inside(wallpaper_of(0), renders()));
  // The desktop still shows this file, so the failed step must not delete it.
  EXPECT_TRUE(fs::exists(wallpaper_of(0)));
  EXPECT_EQ(file_bytes(store_.originals.at("mon-0")), file_bytes(a));
  EXPECT_EQ(store_.history.size(), 1u);
}

TEST_F(ApplyPipeline, CleanUpKeepsTwoPicturesPerIndexWithTheLiveOne) {
  const std::string a = picture("a.jpg");
  set_monitors({a, picture("b.jpg")});
  unmanage("mon-0");
  fs::create_directories(renders());
  // "10-5.png" catches a match on the bare digit 1, the three "0-" files belong to a monitor that
  // is not managed, and the ".tmp" file has the right index but is no finished picture.
  for (const char* name : {"10-5.png", "0-1.png", "0-2.png", "0-3.png", "1-7.png.tmp"}) {
    std::ofstream(renders() / name) << "x";
  }

  // Three steps draw three pictures for index 1, one more than the clean-up keeps, so the oldest
  // has to go.
  for (int i = 0; i < 3; ++i) {
    clock_.advance_ms(1000);
    auto result = apply();
    ASSERT_TRUE(result) << result.error().full();
    ASSERT_EQ(result->pictures.size(), 1u);
    EXPECT_EQ(result->pictures[0].monitor_id, "mon-1");
  }
  const std::string live = fs::path(wallpaper_of(1)).filename().string();
  const auto ones = renders_named("1-");
  EXPECT_EQ(ones.size(), 3u);  // two pictures and the foreign ".tmp"
  EXPECT_TRUE(ones.contains(live));
  EXPECT_TRUE(ones.contains("1-7.png.tmp"));
  // Other indexes, and the unmanaged monitor's files, are left alone.
  EXPECT_TRUE(fs::exists(renders() / "10-5.png"));
  // Three files stay, above the limit of two, because the clean-up touches just the indexes that
  // were drawn.
  EXPECT_EQ(renders_named("0-").size(), 3u);
  EXPECT_EQ(wallpaper_of(0), a);

  // A clock set back: the new picture sorts first, and it stays.
  clock_ = FixedClock::at_local(2025, 1, 1);
  auto result = apply();
  ASSERT_TRUE(result) << result.error().full();
  const std::string back = fs::path(wallpaper_of(1)).filename().string();
  EXPECT_EQ(back, fs::path(result->pictures[0].path).filename().string());
  EXPECT_TRUE(fs::exists(renders() / back));
  // Again two pictures and the ".tmp" file: the new one, which a clean-up by number alone would
  // have dropped as the oldest, and one from before.
  EXPECT_EQ(renders_named("1-").size(), 3u);
  EXPECT_TRUE(renders_named("1-").contains(live));  // the newest of the others
}

TEST_F(ApplyPipeline, BackUpPassOverEveryListedMonitor) {
  fs::create_directories(renders());
  // This monitor already shows a picture from the renders folder. Backing that up would record the
  // program's own drawing as the user's original.
  const std::string own = (renders() / "0-1.png").string();
  std::ofstream(own) << "ours";
  const fs::path sibling = folder_ / "local" / "renders2" / "x.png";
  fs::create_directories(sibling.parent_path());
  std::ofstream(sibling) << "the user's, in a folder that only starts like ours";
  const std::string unmanaged = picture("unmanaged.bmp");
  const std::string later = picture("later.jpg");
  set_monitors({own, sibling.string(), unmanaged, later, std::nullopt});
  unmanage("mon-1");
  unmanage("mon-2");
  unmanage("mon-3");
  unmanage("mon-4");
  // A wallpaper that can't be read gets no entry at all, and the step still succeeds. The missing
  // entry is what lets a later step try again.
  fail_call("GetWallpaper", "mon-3");

  ASSERT_TRUE(apply());
  EXPECT_FALSE(store_.originals.contains("mon-0"));
  EXPECT_EQ(store_.originals.at("mon-1"), (originals() / "original-1.png").string());
  EXPECT_EQ(store_.originals.at("mon-2"), (originals() / "original-2.bmp").string());
  EXPECT_EQ(file_bytes(originals() / "original-2.bmp"), file_bytes(unmanaged));
  EXPECT_FALSE(store_.originals.contains("mon-3"));
  // An empty string records that the monitor had no wallpaper, which differs from having no entry,
  // as with mon-3.
  EXPECT_EQ(store_.originals.at("mon-4"), "");
  EXPECT_EQ(store_.original_paths.at("mon-4"), "");
  EXPECT_EQ(wallpaper_of(2), unmanaged);  // backed up, never drawn on

  // Reading works again: the monitor is backed up at the next step.
  clear_failures();
  clock_.advance_ms(1000);
  ASSERT_TRUE(apply());
  EXPECT_EQ(store_.originals.at("mon-3"), (originals() / "original-3.jpg").string());
  EXPECT_EQ(store_.original_paths.at("mon-3"), later);
  EXPECT_FALSE(store_.originals.contains("mon-0"));
}

TEST_F(ApplyPipeline, PositionIsRecordedOnceAndFillSetOnlyWhenNeeded) {
  struct Case {
    std::string name;
    std::int32_t position;
    bool managed;
    bool get_fails;
    // What the store should hold afterwards; nullopt when the position could not be read.
    std::optional<std::int32_t> recorded;
    bool sets_fill;
  };
  // Position 4 is fill. It is set when a managed monitor exists and the position is something else
  // or unreadable; recording the old value does not depend on a managed monitor.
  const std::vector<Case> cases = {
      {"already fill", 4, true, false, 4, false},
      {"centre", 0, true, false, 0, true},
      {"nothing managed", 0, false, false, 0, false},
      {"unreadable", 2, true, true, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh store for each case, because a position recorded by the case before would stop the
    // next recording.
    store_ = Store{};
    set_monitors({picture("a.jpg")});
    settings_.monitors.clear();
    if (!c.managed) unmanage("mon-0");
    change([&](SimState& s) {
      s.position = c.position;
      s.failures.clear();
    });
    // Has to follow the change above, which clears the failures.
    if (c.get_fails) fail_call("GetPosition");
    forget_calls();
    ASSERT_TRUE(apply());
    EXPECT_EQ(store_.original_position, c.recorded);
    const auto calls = call_names();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetPosition"), c.sets_fill ? 1 : 0);
    if (!c.get_fails) {
      EXPECT_EQ(state().position, c.managed ? 4 : c.position);
    }
  }

  // A recorded position is never asked again, and a failing SetPosition is no failure.
  store_.original_position = 1;
  // The desktop now says 0 while the store holds 1, so a second recording would show. Clearing the
  // failures also removes the GetPosition failure left by the last case.
  change([](SimState& s) {
    s.position = 0;
    s.failures.clear();
  });
  fail_call("SetPosition");
  ASSERT_TRUE(apply());
  EXPECT_EQ(store_.original_position, 1);
}

TEST_F(ApplyPipeline, NoManagedMonitorStillCountsAsAStep) {
  set_monitors({picture("a.jpg")});
  unmanage("mon-0");
  store_.paused = true;
  auto result = apply();
  ASSERT_TRUE(result) << result.error().full();
  EXPECT_TRUE(result->pictures.empty());
  EXPECT_EQ(store_.history.size(), 1u);
  EXPECT_FALSE(store_.paused);
  // The back-up covers listed monitors, managed or not.
  EXPECT_TRUE(store_.originals.contains("mon-0"));
  EXPECT_TRUE(fs::is_directory(renders()));
  EXPECT_TRUE(renders_named("").empty());
}

TEST_F(ApplyPipeline, ARendersFolderThatCannotBeMadeEndsTheStepAfterTheBackUp) {
  set_monitors({picture("a.jpg")});
  // The parent folder is made first because ofstream creates no folders; the plain file then
  // blocks the making of the renders folder.
  fs::create_directories(renders().parent_path());
  std::ofstream(renders()) << "a file where the folder should be";
  auto result = apply();
  ASSERT_FALSE(result);
  EXPECT_FALSE(result.error().message().empty());
  EXPECT_TRUE(store_.originals.contains("mon-0"));
  EXPECT_EQ(wallpaper_of(0), (folder_ / "pictures" / "a.jpg").string());
}

TEST_F(ApplyPipeline, MonitorsTakingEachOthersIndexKeepBothOriginals) {
  // The first monitor alone at index 0, then a second one takes index 0 and the first moves.
  const std::string a = picture("a.jpg");
  set_monitors({a}, {"monitor-A"});
  ASSERT_TRUE(apply());
  ASSERT_EQ(store_.originals.at("monitor-A"), (originals() / "original-0.jpg").string());

  const std::string b = picture("b.jpg");
  // Both originals are .jpg files, so a name built from the index alone would be "original-0.jpg"
  // for monitor-B too and would overwrite the back-up of monitor-A.
  set_monitors({b, wallpaper_of(0)}, {"monitor-B", "monitor-A"});
  clock_.advance_ms(1000);
  ASSERT_TRUE(apply());
  const std::string b_backup = store_.originals.at("monitor-B");
  EXPECT_NE(b_backup, store_.originals.at("monitor-A"));
  EXPECT_EQ(fs::path(b_backup).parent_path(), originals());
  EXPECT_EQ(file_bytes(b_backup), file_bytes(b));
  EXPECT_EQ(file_bytes(store_.originals.at("monitor-A")), file_bytes(a));

  // Both come back.
  auto restored = restore_original_wallpapers(store_, *desktop_, [](std::string_view) {});
  // Index 0 now belongs to monitor-B, so the pictures must come back by monitor id and not by
  // index. Bytes are compared because the restored paths may differ from the user's own.
  ASSERT_EQ(restored, 2u);
  EXPECT_EQ(file_bytes(wallpaper_of(0)), file_bytes(b));
  EXPECT_EQ(file_bytes(wallpaper_of(1)), file_bytes(a));
}

}  // namespace
}  // namespace vt
