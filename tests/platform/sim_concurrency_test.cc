/*
 * Starts two worker processes on one simulated desktop folder, one setting wallpapers and one
 * writing registry values, then checks that neither undid the other's changes. Both change the
 * same state, so a read and write that were not one indivisible step could show up as a lost
 * value.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/utf16.h"
#include "platform/process.h"
#include "sim_fixture.h"

namespace vt {
namespace {

class SimConcurrencyTest : public testdata::SimFixture {};

TEST_F(SimConcurrencyTest, TwoProcessesChangingTheStateLoseNothing) {
  constexpr int kRounds = 200;
  ASSERT_TRUE(sim().read_state());  // both start on the same first state
  SpawnLauncher launcher;
  const std::string folder = sim().folder().string();
  auto wallpapers =
      launcher.start_hidden(VT_SIM_WORKER, {folder, "wallpaper", std::to_string(kRounds)});
  // Started before the first is waited for, so that both can run at once.
  auto registry =
      launcher.start_hidden(VT_SIM_WORKER, {folder, "registry", std::to_string(kRounds)});
  ASSERT_TRUE(wallpapers && registry);
  EXPECT_EQ((*wallpapers)->wait(), 0);
  EXPECT_EQ((*registry)->wait(), 0);

  const SimState s = state();
  ASSERT_EQ(s.registry.size(), 1u);
  ASSERT_EQ(s.registry[0].values.size(), static_cast<std::size_t>(kRounds));
  for (int i = 0; i < kRounds; ++i) {
    EXPECT_EQ(s.registry[0].values[i].first, "v" + std::to_string(i));
    EXPECT_EQ(std::get<std::uint32_t>(s.registry[0].values[i].second),
              static_cast<std::uint32_t>(i));
  }
  ASSERT_TRUE(s.monitors[0].wallpaper);
  // Rounds count from 0, so the last of 200 sets p199.png.
  EXPECT_TRUE(s.monitors[0].wallpaper->ends_with("p199.png"));
  int sets = 0;
  for (const auto& name : call_names()) sets += name == "SetWallpaper";
  EXPECT_EQ(sets, kRounds);
}

}  // namespace
}  // namespace vt
