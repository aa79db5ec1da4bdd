/*
 * Checks how a wallpaper is backed up, how the file to put back is chosen, and how a restore runs.
 * The backup tests write real files and compare both the returned path and the bytes, because the
 * return value is the outcome: getting the input path back means no copy was made. The restore
 * tests fill a store and a simulated desktop, run one restore, then check wallpapers, remaining
 * store entries and log lines together. Named desktop calls can be made to fail, which is how the
 * error paths are reached.
 */
#include "apply/original_wallpapers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sim_apply_fixture.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;

TEST(BackupExtension, LastDotLowerCasedAndOnlyKnownPictureKinds) {
  // Two rows differ from what std::filesystem's own extension() gives: it treats ".png" as a bare
  // stem, and returns "." for "f.". Here the first must give png, and the second falls back to
  // jpg, as webp and txt do.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Photo.JPEG", "jpeg"}, {"a.Jpg", "jpg"}, {"b.PNG", "png"}, {"c.bmp", "bmp"},
      {"d.webp", "jpg"},      {"noext", "jpg"}, {".png", "png"},  {"e.tar.PNG", "png"},
      {"..", "jpg"},          {"f.", "jpg"},    {"png", "jpg"},   {"g.png.txt", "jpg"},
  };
  for (const auto& [name, ext] : cases) {
    EXPECT_EQ(backup_extension(fs::path("/some/folder") / name), ext) << name;
  }
}

class BackupOriginal : public testing::SimApplyTest {};

TEST_F(BackupOriginal, CopiesThePictureOrTheTranscodedCopyUnderTheStem) {
  const std::string photo = picture("Holiday.JPEG");
  // The name joins "original-", the stem "0" and the source's lower-cased ending, so Holiday.JPEG
  // becomes original-0.jpeg.
  EXPECT_EQ(backup_original_wallpaper(photo, originals(), "0", std::nullopt),
            (originals() / "original-0.jpeg").string());
  EXPECT_EQ(file_bytes(originals() / "original-0.jpeg"), file_bytes(photo));

  // A later backup under the same stem replaces the file.
  const std::string other = picture("other.jpeg");
  EXPECT_EQ(backup_original_wallpaper(other, originals(), "0", std::nullopt),
            (originals() / "original-0.jpeg").string());
  EXPECT_EQ(file_bytes(originals() / "original-0.jpeg"), file_bytes(other));

  // The current picture is gone: the system's copy, which has no extension, stands in.
  const std::string transcoded = picture("TranscodedWallpaper");
  // The ending follows the file that is really copied: gone.png would give png, but
  // TranscodedWallpaper has no ending, so the result is original-1.jpg.
  const std::string gone = (folder_ / "pictures" / "gone.png").string();
  EXPECT_EQ(backup_original_wallpaper(gone, originals(), "1", fs::path(transcoded)),
            (originals() / "original-1.jpg").string());
  EXPECT_EQ(file_bytes(originals() / "original-1.jpg"), file_bytes(transcoded));
}

TEST_F(BackupOriginal, KeepsTheCurrentPathWhenNothingCanBeCopied) {
  // An empty path comes back empty, which the restore further down treats as "no picture" and puts
  // back as such.
  EXPECT_EQ(backup_original_wallpaper("", originals(), "0", std::nullopt), "");

  const std::string photo = picture("photo.png");
  const fs::path link = folder_ / "pictures" / "link.png";
  fs::create_symlink(photo, link);
  const fs::path fifo = folder_ / "pictures" / "fifo.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string gone = (folder_ / "pictures" / "gone.png").string();

  // A link, a FIFO (never opened, so nothing hangs) and a missing file, with no usable
  // transcoded copy (a missing one, or a folder).
  for (const std::string& current : {link.string(), fifo.string(), gone}) {
    EXPECT_EQ(backup_original_wallpaper(current, originals(), "0", std::nullopt), current);
    EXPECT_EQ(backup_original_wallpaper(current, originals(), "0", fs::path(gone)), current);
    EXPECT_EQ(backup_original_wallpaper(current, originals(), "0", folder_ / "pictures"), current);
  }
  // The target folder must not appear as a side effect of ten attempts that copied nothing.
  EXPECT_FALSE(fs::exists(originals()));
}

TEST_F(BackupOriginal, NeverCopiesAFileOntoItself) {
  // The same file by its text, and by identity through a second name and a link.
  fs::create_directories(originals());
  // Stem "0" and the ending png make this file its own target; a copy that first emptied the
  // target would lose the picture.
  const fs::path itself = originals() / "original-0.png";
  { std::ofstream(itself) << "itself"; }
  EXPECT_EQ(backup_original_wallpaper(itself.string(), originals(), "0", std::nullopt),
            itself.string());
  // The extra "." makes the text differ from the target although the file is the same. The result
  // is the path exactly as given, not a tidied form.
  const std::string dotted = (originals() / "." / "original-0.png").string();
  EXPECT_EQ(backup_original_wallpaper(dotted, originals(), "0", std::nullopt), dotted);

  const std::string photo = picture("photo.png");
  // Source and target are now two names for one file, which comparing paths, even resolved ones,
  // would not reveal; it takes file identity.
  fs::create_hard_link(photo, originals() / "original-1.png");
  EXPECT_EQ(backup_original_wallpaper(photo, originals(), "1", std::nullopt), photo);
  // Here the target is a link back to the source, so writing through it would overwrite the photo.
  // The byte checks below would show that.
  fs::create_symlink(photo, originals() / "original-2.png");
  EXPECT_EQ(backup_original_wallpaper(photo, originals(), "2", std::nullopt), photo);
  EXPECT_EQ(file_bytes(photo), "the user's own picture photo.png");
  EXPECT_EQ(file_bytes(itself), "itself");
}

class UsableOriginal : public testing::SimApplyTest {};

TEST_F(UsableOriginal, PrefersTheRecordedPictureUnlessItIsTheSystemsCopy) {
  const std::string photo = picture("photo.jpg");
  const std::string backup = picture("original-0.jpg");
  const fs::path themes = folder_ / "AppData" / "Microsoft" / "Windows" / "Themes";
  fs::create_directories(themes);
  const std::string shared = (themes / "TranscodedWallpaper").string();
  const std::string per_monitor = (themes / "Transcoded_000").string();
  for (const auto& p : {shared, per_monitor}) std::ofstream(p) << "system copy";
  // This has the same file name but lies outside the Themes folder, so it counts as an ordinary
  // picture. The name alone must not decide.
  const std::string elsewhere_named_so = picture("TranscodedWallpaper");
  const std::string gone = (folder_ / "gone.jpg").string();
  const fs::path link = folder_ / "pictures" / "link.jpg";
  fs::create_symlink(photo, link);

  struct Case {
    std::string original;
    std::string entry;
    std::optional<std::string> want;
  };
  // The recorded path is tried first, then the backup entry. An empty entry gives an empty string,
  // a valid answer, while nullopt means that neither path can be used. A link is refused in either
  // place, and so is a folder given as the entry.
  const std::vector<Case> cases = {
      {photo, backup, photo},
      {shared, backup, backup},
      {per_monitor, backup, backup},
      {elsewhere_named_so, backup, elsewhere_named_so},
      {gone, backup, backup},
      {"", backup, backup},
      {link.string(), backup, backup},
      {gone, "", ""},  // the monitor had no picture
      {gone, gone, std::nullopt},
      {gone, (folder_ / "pictures").string(), std::nullopt},
      {shared, link.string(), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(usable_original_path(c.original, c.entry), c.want) << c.original << " | " << c.entry;
  }
}

class RestoreOriginals : public testing::SimApplyTest {
 protected:
  std::vector<std::string> log_;
  LogSink sink() {
    // The lambda holds this, so the sink must not outlive the test object.
    return [this](std::string_view line) { log_.emplace_back(line); };
  }
};

TEST_F(RestoreOriginals, PutsBackWhatIsPresentAndKeepsTheRest) {
  const std::string a = picture("a.jpg");
  const std::string b_backup = picture("original-1.png");
  set_monitors({"/tmp/wallpaper-now-a.png", "/tmp/wallpaper-now-b.png"});
  // mon-0 still has its own picture, mon-1's recorded path is gone so its backup must serve, and
  // the third monitor is not connected, so it must be neither restored nor forgotten.
  store_.originals = {{"mon-0", a}, {"mon-1", b_backup}, {"unplugged", picture("u.jpg")}};
  store_.original_paths = {{"mon-0", a}, {"mon-1", "/gone/b.png"}, {"unplugged", "/u.jpg"}};
  store_.original_position = 2;
  change([](SimState& s) { s.position = 4; });

  auto restored = restore_original_wallpapers(store_, *desktop_, sink());
  ASSERT_TRUE(restored) << restored.error().full();
  EXPECT_EQ(*restored, 2u);
  EXPECT_EQ(wallpaper_of(0), a);
  EXPECT_EQ(wallpaper_of(1), b_backup);
  EXPECT_EQ(state().position, 2);
  // An entry leaves the store only once its monitor is restored, so a later run can still serve
  // the unplugged one.
  EXPECT_EQ(store_.originals.size(), 1u);
  EXPECT_TRUE(store_.originals.contains("unplugged"));
  EXPECT_TRUE(store_.original_paths.contains("unplugged"));
  EXPECT_FALSE(store_.original_position);
  EXPECT_TRUE(store_.paused);
  EXPECT_EQ(log_, std::vector<std::string>{"restored 2 original wallpaper(s)"});
}

TEST_F(RestoreOriginals, RestoresToNoPicture) {
  set_monitors({"/tmp/wallpaper-now.png"});
  store_.originals = {{"mon-0", ""}};
  store_.original_paths = {{"mon-0", ""}};
  ASSERT_EQ(restore_original_wallpapers(store_, *desktop_, sink()), 1u);
  EXPECT_EQ(wallpaper_of(0), "");
  EXPECT_TRUE(store_.originals.empty());
}

TEST_F(RestoreOriginals, FailuresAreLoggedAndLeaveTheirEntries) {
  const std::string a = picture("a.jpg");
  set_monitors({"/tmp/now-a.png", "/tmp/now-b.png"});
  // The two monitors fail at different points: mon-0 has a good file but its SetWallpaper call
  // fails, while mon-1 has no recorded path and its backup file is missing.
  store_.originals = {{"mon-0", a}, {"mon-1", "/gone/original-1.jpg"}};
  store_.original_paths = {{"mon-0", a}};
  store_.original_position = 3;
  fail_call("SetWallpaper", "mon-0");
  fail_call("SetPosition");

  auto restored = restore_original_wallpapers(store_, *desktop_, sink());
  ASSERT_TRUE(restored) << restored.error().full();
  EXPECT_EQ(*restored, 0u);
  EXPECT_EQ(store_.originals.size(), 2u);
  EXPECT_EQ(store_.original_paths.size(), 1u);
  EXPECT_FALSE(store_.original_position);  // not kept for another try
  // Paused is set although no wallpaper was put back.
  EXPECT_TRUE(store_.paused);
  // One line for each failed monitor, then the position, then the summary, which is written even
  // for a count of 0. A failure does not stop the steps after it or turn the result into an error.
  ASSERT_EQ(log_.size(), 4u);
  EXPECT_TRUE(log_[0].starts_with("restore mon-0: SetWallpaper failed (0x80004005)")) << log_[0];
  EXPECT_EQ(log_[1], "restore mon-1: /gone/original-1.jpg is gone");
  EXPECT_TRUE(log_[2].starts_with("restore position: SetPosition failed (0x80004005)")) << log_[2];
  EXPECT_EQ(log_[3], "restored 0 original wallpaper(s)");
  EXPECT_EQ(wallpaper_of(0), "/tmp/now-a.png");
}

TEST_F(RestoreOriginals, AMonitorListThatFailsChangesNothing) {
  set_monitors({"/tmp/now-a.png"});
  store_.originals = {{"mon-0", picture("a.jpg")}};
  store_.original_position = 3;
  // Compared as a whole afterwards: unlike a failed monitor, a failed listing must not use up the
  // saved position or set paused.
  const Store before = store_;
  fail_call("GetMonitorDevicePathCount");
  auto restored = restore_original_wallpapers(store_, *desktop_, sink());
  ASSERT_FALSE(restored);
  EXPECT_TRUE(restored.error().message().starts_with("GetMonitorDevicePathCount failed"));
  EXPECT_EQ(store_, before);
  // The error goes back to the caller and is not logged here as well.
  EXPECT_TRUE(log_.empty());
}

}  // namespace
}  // namespace vt
