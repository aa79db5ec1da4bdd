// The built program as the screen saver over a simulated desktop of two monitors, and
// "--uninstall" putting the user's saver back. Each run has a data folder and a desktop of its
// own and is killed should it outlive its limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../model/file_bytes.h"
#include "base/utf16.h"
#include "child_run.h"
#include "desktop/registry_values.h"
#include "model/data_files.h"
#include "platform/sim_desktop.h"
#include "screensaver/saver_config.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SaverCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(VT_TEST_OUTPUT_DIR) / "main-saver" / info->name();
    fs::remove_all(dir_);
    fs::create_directories(data());
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path data() const { return dir_ / "data"; }
  fs::path sim() const { return dir_ / "sim"; }
  std::string log() const { return testdata::file_bytes(data() / "local" / "app.log"); }

  testing::ChildRun run(const std::vector<std::string>& args,
                        std::vector<std::string> env = {}) const {
    env.push_back("VT_SIM_DESKTOP=" + sim().string());
    return testing::run_vistane(dir_, args, env, 30s);
  }

  // Two monitors side by side, the second one primary, and the saver's script.
  void two_monitors(const std::string& saver_script = "") const {
    fs::create_directories(sim());
    std::ofstream(sim() / "desktop.json")
        << R"({"monitors": [
      {"device_path": "\\\\?\\DISPLAY#R#1", "device_name": "\\\\.\\DISPLAY2",
       "rect": {"left": 1920, "top": 0, "right": 3200, "bottom": 1024}},
      {"device_path": "\\\\?\\DISPLAY#L#1", "device_name": "\\\\.\\DISPLAY1",
       "rect": {"left": 0, "top": 0, "right": 1920, "bottom": 1080},
       "work": {"left": 0, "top": 0, "right": 1920, "bottom": 1040}, "primary": true}])"
        << (saver_script.empty() ? "" : ", \"saver\": ") << saver_script << "}";
  }

  fs::path dir_;
};

TEST_F(SaverCommand, ShowPaintsOnePicturePerMonitorUntilTheEndTimer) {
  two_monitors();
  // Long enough for the first pictures on a machine busy with other builds.
  const auto r = run({"/s"}, {"VT_SAVER_MS=5000"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_GE(r.ms, 4900);
  // DISPLAY1 sorts first: window 0 covers it.
  EXPECT_EQ(testdata::png_size(sim() / "saver" / "window-0.png"),
            (std::pair<std::uint32_t, std::uint32_t>{1920, 1080}));
  EXPECT_EQ(testdata::png_size(sim() / "saver" / "window-1.png"),
            (std::pair<std::uint32_t, std::uint32_t>{1280, 1024}));
  EXPECT_FALSE(fs::exists(sim() / "saver" / "window-2.png"));
  EXPECT_NE(log().find("screen saver: 2 picture(s) "), std::string::npos) << log();
  // The saver writes neither data file.
  EXPECT_FALSE(fs::exists(data() / "settings.json"));
  EXPECT_FALSE(fs::exists(data() / "store.json"));
}

// No key can be pressed on the simulated display: a run that nothing ends, such as the settings
// page's test run, ends by itself instead of lingering.
TEST_F(SaverCommand, ShowWithNothingToEndItEndsByItself) {
  two_monitors();
  const auto r = run({"/s"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_GE(r.ms, 9900);
  EXPECT_TRUE(fs::exists(sim() / "saver" / "window-0.png"));
}

TEST_F(SaverCommand, EndsAtAMouseMoveOfNinePixels) {
  two_monitors(R"({"cursor": {"x": 100, "y": 100},
    "input": [{"at_ms": 300, "kind": "mouse_move", "x": 109, "y": 100}]})");
  const auto r = run({"/s"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_GE(r.ms, 280);
  EXPECT_LT(r.ms, 5000);
}

TEST_F(SaverCommand, PreviewWithoutAParentEndsAtOnce) {
  two_monitors();
  const auto r = run({"/p", "0"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_LT(r.ms, 2000);
  EXPECT_FALSE(fs::exists(sim() / "saver"));
}

TEST_F(SaverCommand, UninstallInAnEmptyDataFolderDoesNothing) {
  const auto r = run({"--uninstall"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(fs::exists(data() / "settings.json"));
  EXPECT_FALSE(fs::exists(data() / "store.json"));
}

TEST_F(SaverCommand, UninstallPutsTheUsersWallpaperAndSaverBack) {
  // The user had a wallpaper and Mystify after 15 minutes; the program then set its wallpaper
  // and turned its saver on.
  SimDesktop desktop(sim());
  { std::ofstream(dir_ / "mine.png") << "the user's picture"; }
  ASSERT_TRUE(desktop.update_state(
      [&](SimState& s) { s.monitors[0].wallpaper = (dir_ / "mine.png").string(); }));
  ASSERT_TRUE(registry_set_string(desktop, kSaverKey, "SCRNSAVE.EXE", "C:\\Mystify.scr"));
  ASSERT_TRUE(registry_set_string(desktop, kSaverKey, "ScreenSaveTimeOut", "900"));
  const auto applied = run({"--apply"});
  ASSERT_EQ(applied.code, 0) << applied.err;
  RegistryScreenSaverSystem system(desktop, desktop);
  Settings before;
  Settings now;
  now.screensaver = true;
  now.first_run_done = true;
  Store store = load_store_file(data() / "store.json");
  store.paused = true;
  ASSERT_TRUE(
      sync_screen_saver(system, store.screensaver_original, before, now, VT_VISTANE_EXE).value());
  ASSERT_TRUE(save_settings_file(data() / "settings.json", now));
  ASSERT_TRUE(save_store_file(data() / "store.json", store));

  const auto r = run({"--uninstall"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "restored the original wallpaper on 1 monitor(s)\n"
            "put the original screen saver back\n");
  EXPECT_EQ(desktop.read_state().value().monitors[0].wallpaper, (dir_ / "mine.png").string());
  EXPECT_EQ(registry_get_value(desktop, kSaverKey, "SCRNSAVE.EXE"), "C:\\Mystify.scr");
  EXPECT_EQ(registry_get_value(desktop, kSaverKey, "ScreenSaveTimeOut"), "900");
  EXPECT_FALSE(registry_get_value(desktop, kSaverKey, "ScreenSaveActive").has_value());
  const Settings after = load_settings_file(data() / "settings.json");
  EXPECT_FALSE(after.screensaver);
  EXPECT_FALSE(after.first_run_done);
  const Store kept = load_store_file(data() / "store.json");
  EXPECT_FALSE(kept.screensaver_original.has_value());
  EXPECT_FALSE(kept.paused);

  // A second run has no saver left to put back.
  const auto again = run({"--uninstall"});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(again.out.find("screen saver"), std::string::npos) << again.out;
}

TEST_F(SaverCommand, UninstallGoesOnPastAScreenSaverItMayNotChange) {
  SimDesktop desktop(sim());
  ASSERT_TRUE(registry_set_string(desktop, kSaverPolicyKey, "ScreenSaverIsSecure", "1"));
  Store store;
  store.screensaver_original = ScreenSaverOriginal{"C:\\Mystify.scr", "1", "600", "x", 600};
  Settings settings;
  settings.screensaver = true;
  ASSERT_TRUE(save_store_file(data() / "store.json", store));
  ASSERT_TRUE(save_settings_file(data() / "settings.json", settings));

  const auto r = run({"--uninstall"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "restored the original wallpaper on 0 monitor(s)\n");
  EXPECT_NE(log().find("uninstall: screen saver: The screen saver is managed on this PC: Group "
                       "Policy sets ScreenSaverIsSecure"),
            std::string::npos)
      << log();
  EXPECT_FALSE(load_settings_file(data() / "settings.json").screensaver);
  // The record stays for a restore once the policy is gone.
  EXPECT_TRUE(load_store_file(data() / "store.json").screensaver_original.has_value());
}

}  // namespace
}  // namespace vt
