/*
 * Checks which copy of the wallpaper is chosen from a themes folder: the monitor's own numbered
 * file or the shared one. Most tests put files with exact write times into a temporary folder and
 * compare the file name chosen. The last one goes through the simulated desktop, where the folder
 * is found from APPDATA, a variable of the whole process that the fixture saves and puts back.
 */
#include "desktop/transcoded_wallpaper.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "../platform/sim_fixture.h"
#include "desktop/wallpaper_system.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kBase = 1700000000;  // Unix seconds of the per-monitor copy

// A file whose last-write time is kBase plus the given milliseconds.
void file_at(const fs::path& p, std::int64_t ms) {
  std::ofstream(p) << "x";
  // The offset is split into seconds and nanoseconds: 4999 gives 4 s and 999000000 ns. A negative
  // offset has to be whole seconds, as -6000 is, because a remainder would make the nanoseconds
  // negative and the call would fail.
  const timespec times[2] = {{kBase + ms / 1000, (ms % 1000) * 1'000'000},
                             {kBase + ms / 1000, (ms % 1000) * 1'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

class TranscodedWallpaperTest : public testdata::SimFixture {
 protected:
  void SetUp() override {
    SimFixture::SetUp();
    themes_ = folder_ / "themes";
    fs::create_directories(themes_);
    if (const char* old = std::getenv("APPDATA")) saved_ = old;
  }
  void TearDown() override {
    // A variable that was not set before is removed again, since an empty value would not be the
    // same as none.
    if (saved_) {
      ::setenv("APPDATA", saved_->c_str(), 1);
    } else {
      ::unsetenv("APPDATA");
    }
  }
  std::optional<std::string> answer(std::uint64_t index) {
    auto p = transcoded_wallpaper_path_in(themes_, index);
    return p ? std::optional<std::string>(p->filename().string()) : std::nullopt;
  }

  fs::path themes_;
  std::optional<std::string> saved_;
};

TEST_F(TranscodedWallpaperTest, PerMonitorNamesHaveAtLeastThreeDigits) {
  for (auto [index, name] : {std::pair<std::uint64_t, const char*>{0, "Transcoded_000"},
                             {7, "Transcoded_007"},
                             {12, "Transcoded_012"},
                             {1234, "Transcoded_1234"}}) {
    file_at(themes_ / name, 0);
    EXPECT_EQ(answer(index), name);
  }
  // Monitor 8 has no file of its own and there is no shared copy to fall back on.
  EXPECT_EQ(answer(8), std::nullopt);
}

TEST_F(TranscodedWallpaperTest, TheSharedCopyWinsOnlyWhenWrittenFiveSecondsLater) {
  struct Case {
    std::int64_t shared_ms;  // after the per-monitor copy
    const char* expect;
  };
  // The limit itself counts for the shared copy: 4999 ms later still gives the monitor's own file,
  // 5000 ms gives the shared one. A shared copy that is older loses as well.
  for (const Case c : {Case{4000, "Transcoded_007"}, Case{4999, "Transcoded_007"},
                       Case{5000, "TranscodedWallpaper"}, Case{6000, "TranscodedWallpaper"},
                       Case{-6000, "Transcoded_007"}}) {
    SCOPED_TRACE(c.shared_ms);
    file_at(themes_ / "Transcoded_007", 0);
    file_at(themes_ / "TranscodedWallpaper", c.shared_ms);
    EXPECT_EQ(answer(7), c.expect);
  }
}

TEST_F(TranscodedWallpaperTest, FoldersAndLinksDoNotCount) {
  fs::create_directory(themes_ / "Transcoded_000");
  // This copy is a minute older than kBase and is still chosen, because a folder is no candidate
  // and so there is no time to compare with.
  file_at(themes_ / "TranscodedWallpaper", -60000);
  EXPECT_EQ(answer(0), "TranscodedWallpaper");
  // The link leads to a regular file, so following it would give "Transcoded_001" as the answer.
  fs::create_symlink(themes_ / "TranscodedWallpaper", themes_ / "Transcoded_001");
  EXPECT_EQ(answer(1), "TranscodedWallpaper");
  fs::remove(themes_ / "TranscodedWallpaper");
  // Nothing exists at "elsewhere". With a folder under one name and a dangling link under the
  // other, no copy is left.
  fs::create_symlink(themes_ / "elsewhere", themes_ / "TranscodedWallpaper");
  EXPECT_EQ(answer(0), std::nullopt);
}

TEST_F(TranscodedWallpaperTest, TheSimulatedDesktopKeepsCopiesOnlyWhenAskedTo) {
  ::setenv("APPDATA", folder_.c_str(), 1);
  ClassicWallpaperSystem system(platform());
  const std::string id = system.list_monitors()->at(0).id;
  ASSERT_TRUE(system.set_monitor_wallpaper(id, picture("a.png")));
  EXPECT_EQ(system.transcoded_wallpaper_path(0), std::nullopt);

  // Until this switch is on, setting a wallpaper succeeds but leaves no copy to find.
  change([](SimState& s) { s.transcode = true; });
  ASSERT_TRUE(system.set_monitor_wallpaper(id, picture("b.png")));
  const fs::path own = folder_ / "Microsoft" / "Windows" / "Themes" / "Transcoded_000";
  EXPECT_EQ(system.transcoded_wallpaper_path(0), own);
  std::ifstream in(own);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "picture b.png");

  ::unsetenv("APPDATA");
  // The copy is still on disk, but without APPDATA there is no folder to look in.
  EXPECT_EQ(system.transcoded_wallpaper_path(0), std::nullopt);
}

}  // namespace
}  // namespace vt
