// "--apply" and "--restore" on the built program, over a simulated desktop of two small
// monitors whose wallpapers are real pictures of the user.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "child_run.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using vt::testing::ChildRun;
using vt::testing::read_file;

// Runs "--apply" and "--restore" as child processes and checks the wallpapers, the store and the
// messages they leave. SetUp writes a desktop.json with two monitors that show two copied photos;
// the program reads and changes that file, and the tests read it back. desktop_ is the test's own
// script of the desktop, to be changed and written before the first run, while desktop() is the
// file as the last run left it. Calling write_desktop() after a run would undo the program's
// changes.
class OneShotCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(VT_TEST_OUTPUT_DIR) / "main" / info->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sim");
    fs::create_directories(dir_ / "pictures");
    const fs::path photos = fs::path(VT_TEST_RESOURCES) / "photos";
    fs::copy_file(photos / "kinney-lake.jpg", user_a());
    fs::copy_file(photos / "rubjerg-lighthouse.jpg", user_b());
    Json monitors = Json::array();
    for (int i = 0; i < 2; ++i) {
      // The monitors stand side by side: 0 to 64 for the first and 64 to 128 for the second, both
      // 36 high.
      const Json rect{{"left", 64 * i}, {"top", 0}, {"right", 64 * i + 64}, {"bottom", 36}};
      monitors.push_back({{"device_path", "mon-" + std::to_string(i)},
                          {"device_name", "\\\\.\\DISPLAY" + std::to_string(i + 1)},
                          {"rect", rect},
                          {"work", rect},
                          {"primary", i == 0},
                          {"wallpaper", (i == 0 ? user_a() : user_b()).string()}});
    }
    desktop_ = Json{{"monitors", monitors}};
    write_desktop();
  }

  fs::path user_a() const { return dir_ / "pictures" / "a.jpg"; }
  fs::path user_b() const { return dir_ / "pictures" / "b.jpg"; }
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before a child process can read it.
  void write_desktop() const { std::ofstream(dir_ / "sim" / "desktop.json") << desktop_.dump(2); }
  Json desktop() const { return Json::parse(read_file(dir_ / "sim" / "desktop.json")); }
  // Reads the file again at each call, so the same index gives another path after another run.
  std::string wallpaper(int i) const {
    return desktop()["monitors"][i]["wallpaper"].get<std::string>();
  }
  Json store() const { return Json::parse(read_file(dir_ / "data" / "store.json")); }

  ChildRun run(const std::string& word) const {
    return vt::testing::run_vistane(dir_, {word}, {"VT_SIM_DESKTOP=" + (dir_ / "sim").string()});
  }

  fs::path dir_;
  Json desktop_;
};

TEST_F(OneShotCommands, ApplyThenRestoreBringsTheUsersPicturesBack) {
  // Kept in memory because the second picture is deleted before its bytes are compared.
  const std::string bytes_a = read_file(user_a());
  const std::string bytes_b = read_file(user_b());

  const ChildRun applied = run("--apply");
  ASSERT_EQ(applied.code, 0) << applied.err;
  // The time differs from run to run, so the line is matched by a pattern.
  EXPECT_TRUE(std::regex_match(applied.out, std::regex("applied to 2 monitor\\(s\\) in \\d+ ms\n")))
      << applied.out;
  const fs::path renders = dir_ / "data" / "local" / "renders";
  for (int i = 0; i < 2; ++i) {
    const fs::path set(wallpaper(i));
    EXPECT_EQ(set.parent_path(), renders);
    // The picture's file name starts with the monitor's index, such as "0-" for the first one.
    EXPECT_TRUE(set.filename().string().starts_with(std::to_string(i) + "-"));
    EXPECT_TRUE(read_file(set).starts_with("\x89PNG")) << set;
  }
  EXPECT_FALSE(store()["paused"].get<bool>());

  // The user's second picture is gone meanwhile: its backup copy stands in.
  fs::remove(user_b());
  const ChildRun restored = run("--restore");
  ASSERT_EQ(restored.code, 0) << restored.err;
  EXPECT_EQ(restored.out, "restored the original wallpaper on 2 monitor(s)\n");
  // The first picture still exists, so the monitor gets the user's own path back and not that of
  // the backup copy.
  EXPECT_EQ(wallpaper(0), user_a().string());
  EXPECT_EQ(read_file(wallpaper(0)), bytes_a);
  EXPECT_EQ(fs::path(wallpaper(1)).parent_path(), dir_ / "data" / "local" / "originals");
  EXPECT_EQ(read_file(wallpaper(1)), bytes_b);
  EXPECT_TRUE(store()["paused"].get<bool>());
  // The records are cleared, but the backup file has to stay: the second monitor now shows it.
  EXPECT_TRUE(store()["originals"].empty());

  // Applying again redraws the same item and clears the pause.
  const ChildRun again = run("--apply");
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_FALSE(store()["paused"].get<bool>());
  EXPECT_EQ(store()["history"].size(), 1u);
  // Two again, because the restore had emptied the records and this run took them anew.
  EXPECT_EQ(store()["originals"].size(), 2u);
}

TEST_F(OneShotCommands, AFailedApplyStillSavesTheOriginalsItRecorded) {
  // The failure is set for "mon-1" alone, so the first monitor gets its new picture before the
  // command stops at the second.
  desktop_["failures"] = {{"SetWallpaper", {{"mon-1", "0x80004005"}}}};
  write_desktop();
  const ChildRun applied = run("--apply");
  EXPECT_EQ(applied.code, 1);
  EXPECT_TRUE(applied.err.starts_with("error: SetWallpaper failed (0x80004005)")) << applied.err;
  EXPECT_EQ(applied.out, "");
  EXPECT_TRUE(read_file(dir_ / "data" / "local" / "app.log").find("cli error: SetWallpaper") !=
              std::string::npos);
  // Both originals are on record although the command failed, including that of the monitor whose
  // wallpaper did not change.
  EXPECT_EQ(store()["originals"].size(), 2u);
  EXPECT_TRUE(fs::exists(wallpaper(0)));
  EXPECT_EQ(wallpaper(1), user_b().string());

  // So the first monitor can still get its own picture back.
  fs::remove(user_a());
  const ChildRun restored = run("--restore");
  ASSERT_EQ(restored.code, 0) << restored.err;
  // One and not two: the second monitor kept its own picture throughout, as checked above.
  EXPECT_EQ(restored.out, "restored the original wallpaper on 1 monitor(s)\n");
  // The user's file is gone, so the bytes must come from the backup copy; they are compared with
  // the photo that SetUp had copied.
  EXPECT_EQ(read_file(wallpaper(0)),
            read_file(fs::path(VT_TEST_RESOURCES) / "photos" / "kinney-lake.jpg"));
}

TEST_F(OneShotCommands, APolicyLockIsAnErrorAndWritesNothing) {
  // The registry is scripted as key, then value name, then type and data.
  desktop_["registry"] = {{"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
                           {{"Wallpaper", {{"type", "string"}, {"data", "C:\\corp.jpg"}}}}}};
  write_desktop();
  const ChildRun applied = run("--apply");
  EXPECT_EQ(applied.code, 1);
  EXPECT_EQ(applied.err,
            "error: The wallpaper is locked on this PC: Group Policy sets the wallpaper to "
            "C:\\corp.jpg\n");
  EXPECT_FALSE(fs::exists(dir_ / "data" / "store.json"));
  // The check names "renders" and not "local", as a failed command can still write its line to
  // app.log there.
  EXPECT_FALSE(fs::exists(dir_ / "data" / "local" / "renders"));
  EXPECT_EQ(wallpaper(0), user_a().string());
}

TEST_F(OneShotCommands, ARestoreWithoutMonitorsFails) {
  // Here the code stands directly under the call's name, with no monitor, since the call that
  // counts the monitors is the one to fail.
  desktop_["failures"] = {{"GetMonitorDevicePathCount", "0x80004005"}};
  write_desktop();
  const ChildRun restored = run("--restore");
  EXPECT_EQ(restored.code, 1);
  EXPECT_TRUE(restored.err.starts_with("error: GetMonitorDevicePathCount failed (0x80004005)"))
      << restored.err;
  EXPECT_EQ(restored.out, "");
  // The command stops before it saves a store, so a restore that could not list the monitors
  // leaves no pause behind.
  EXPECT_FALSE(fs::exists(dir_ / "data" / "store.json"));
}

}  // namespace
