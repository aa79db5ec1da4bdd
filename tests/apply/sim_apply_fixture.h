// A simulated desktop in a fresh folder per test, with small monitors whose wallpapers are files
// of the test, a renders folder beside it and the fonts of the resources folder (loaded once).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "apply/apply_pipeline.h"
#include "base/clock.h"
#include "content/random.h"
#include "desktop/wallpaper_system.h"
#include "model/data_files.h"
#include "model/settings.h"
#include "model/settings_json.h"
#include "model/store.h"
#include "platform/desktop_platform.h"
#include "platform/sim_desktop.h"
#include "render/text/font_context.h"

namespace vt::testing {

// The function-local static is built on the first call and then shared by the whole test process,
// so the reference returned stays valid until statics are destroyed at exit.
inline const FontContext& test_fonts() {
  static const FontContext fonts = load_resource_fonts();
  return fonts;
}

// Binary mode keeps the bytes unaltered. A file that cannot be opened gives an empty string, just
// as an empty file does, so a test that must tell the two apart has to check for the file itself.
inline std::string file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A test sets up monitors and settings, calls apply(), then reads the outcome through state(),
// call_names() or the renders folder. Changes to the simulated desktop go through change(), while
// settings_ and store_ are plain members that a test may edit directly.
class SimApplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite and test name together make the path, so two tests do not share a folder. It is
    // emptied before the test and not after it, which leaves the results on disk.
    folder_ = std::filesystem::path(VT_TEST_OUTPUT_DIR) / "apply" / info->test_suite_name() /
              info->name();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    sim_ = std::make_unique<SimDesktop>(folder_ / "desktop");
    // The wallpaper system works on the platform of *sim_, so sim_ must exist first. Being
    // declared later, desktop_ is also destroyed before it.
    desktop_ = std::make_unique<ClassicWallpaperSystem>(platform_of(*sim_));
    settings_ = default_settings();
    settings_.background_source = BackgroundSource::Generated;  // no photo decoding: fast
  }

  std::filesystem::path renders() const { return folder_ / "local" / "renders"; }
  std::filesystem::path originals() const { return folder_ / "local" / "originals"; }

  // A user's picture file with distinct bytes.
  std::string picture(const std::string& name) {
    // The name is part of the content, so pictures with different names differ in their bytes,
    // while the same name writes the same file again.
    const auto p = folder_ / "pictures" / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << "the user's own picture " << name;
    return p.string();
  }

  // Monitors "mon-0", "mon-1", ... side by side at 64x36, the first primary, with these
  // wallpapers (none: no picture).
  void set_monitors(const std::vector<std::optional<std::string>>& wallpapers,
                    const std::vector<std::string>& ids = {}) {
    change([&](SimState& s) {
      s.monitors.clear();
      for (std::size_t i = 0; i < wallpapers.size(); ++i) {
        SimMonitor m;
        // Ids replace the default paths by index: three wallpapers with ids {"a"} give "a",
        // "mon-1" and "mon-2".
        m.device_path = i < ids.size() ? ids[i] : "mon-" + std::to_string(i);
        m.device_name = "\\\\.\\DISPLAY" + std::to_string(i + 1);
        // Monitors touch without a gap: index 2 starts at 64 * 2 = 128 and ends at 192.
        const auto left = static_cast<std::int32_t>(64 * i);
        m.rect = Rect{left, 0, left + 64, 36};
        m.work = m.rect;
        m.primary = i == 0;
        m.wallpaper = wallpapers[i];
        s.monitors.push_back(std::move(m));
      }
    });
  }

  // ASSERT_TRUE leaves only this helper, so after a failed update the calling test is marked
  // failed but keeps running.
  void change(const std::function<void(SimState&)>& f) {
    auto s = sim_->update_state(f);
    ASSERT_TRUE(s) << s.error().full();
  }
  // Reads the state anew at each call, so a copy taken before apply() does not show its effects.
  // EXPECT is used because ASSERT cannot return from a function with a result; a failed read
  // yields an empty state.
  SimState state() {
    auto s = sim_->read_state();
    EXPECT_TRUE(s) << s.error().full();
    return s ? *s : SimState{};
  }
  // An index past the last monitor throws from at(). A monitor without a picture and one with an
  // empty path both give "".
  std::string wallpaper_of(std::size_t i) { return state().monitors.at(i).wallpaper.value_or(""); }

  // Injects a failure of `call` for one target, or for every target when it is empty.
  void fail_call(const std::string& call, const std::string& target = {}) {
    // Failures add up over several calls and stay in the simulated state until clear_failures() is
    // called.
    change([&](SimState& s) {
      if (target.empty()) {
        s.failures[call].all = kEFail;
      } else {
        s.failures[call].per_target[target] = kEFail;
      }
    });
  }
  void clear_failures() {
    change([](SimState& s) { s.failures.clear(); });
  }

  // The journal holds one JSON object per line, in the order the lines were written. Without a
  // journal file the list is empty.
  std::vector<std::string> call_names() {
    std::vector<std::string> out;
    std::ifstream in(sim_->journal_file());
    for (std::string line; std::getline(in, line);) {
      out.push_back(nlohmann::json::parse(line).at("call").get<std::string>());
    }
    return out;
  }
  // Removing a missing file is no error, so this may be called before anything was journalled.
  // Call it after the set-up to see the calls of the next step alone.
  void forget_calls() { std::filesystem::remove(sim_->journal_file()); }

  void unmanage(const std::string& id) { settings_.monitors[id].managed = false; }

  // Each call passes the same settings, store, clock and random state, so a second apply in one
  // test meets whatever the first left in them.
  Result<ApplyResult> apply(std::uint8_t step = 0) {
    return apply_wallpapers(step, settings_, store_, *desktop_, test_fonts(), clock_, random_,
                            renders(), *sim_);
  }

  std::filesystem::path folder_;
  std::unique_ptr<SimDesktop> sim_;
  std::unique_ptr<ClassicWallpaperSystem> desktop_;
  Settings settings_;
  Store store_;
  // A fixed time and a fixed seed keep the inputs the same from run to run.
  FixedClock clock_ = FixedClock::at_local(2026, 3, 10, 9, 0, 0);
  RandomState random_{42};
};

}  // namespace vt::testing
