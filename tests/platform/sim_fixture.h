// A simulated desktop in a fresh folder of its own per test, and reading its journal.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/desktop_platform.h"
#include "platform/sim_desktop.h"

namespace vt::testdata {

// Tests reach the desktop in two ways: sim() makes calls as a program would, while change() and
// state() edit and read the stored state directly.
class SimFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Named after suite and test, so different tests do not share files. Clearing happens at the
    // start, which leaves a finished test's files in place until its next run.
    folder_ =
        std::filesystem::path(VT_TEST_OUTPUT_DIR) / "sim" / info->test_suite_name() / info->name();
    std::filesystem::remove_all(folder_);
    sim_ = std::make_unique<SimDesktop>(folder_ / "desktop");
  }

  SimDesktop& sim() { return *sim_; }
  DesktopPlatform platform() { return platform_of(*sim_); }

  void change(const std::function<void(SimState&)>& f) {
    auto s = sim_->update_state(f);
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(s) << s.error().full();
  }
  SimState state() {
    auto s = sim_->read_state();
    EXPECT_TRUE(s) << s.error().full();
    // ASSERT cannot be used in a function that returns a value, so a failed read is recorded and a
    // default state returned.
    return s ? *s : SimState{};
  }

  // The journal's lines, and forgetting them.
  std::vector<nlohmann::json> calls() {
    std::vector<nlohmann::json> out;
    // Without a journal file the list is empty.
    std::ifstream in(sim_->journal_file());
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
  }
  std::vector<std::string> call_names() {
    std::vector<std::string> out;
    for (const auto& c : calls()) out.push_back(c.at("call").get<std::string>());
    return out;
  }
  // Removing a journal that does not exist is no error.
  void forget_calls() { std::filesystem::remove(sim_->journal_file()); }

  // A small file to set as a picture.
  std::string picture(const std::string& name) {
    const auto p = folder_ / "pictures" / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "picture " << name;
    return p.string();
  }

  std::filesystem::path folder_;
  std::unique_ptr<SimDesktop> sim_;
};

}  // namespace vt::testdata
