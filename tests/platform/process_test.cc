#include "platform/process.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vt {
namespace {

namespace fs = std::filesystem;

TEST(ProcessTest, ExitCodesComeBackAndAMissingProgramIsAnError) {
  SpawnLauncher launcher;
  EXPECT_EQ(run_hidden_and_wait(launcher, "true", {}), 0);
  EXPECT_EQ(run_hidden_and_wait(launcher, "false", {}), 1);
  auto missing = run_hidden_and_wait(launcher, "/no/such/program", {});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().full().find("/no/such/program"), std::string::npos);
}

TEST(ProcessTest, ArgumentsReachTheProgramAsTheyAreWithoutAShell) {
  const fs::path dir = fs::path(VT_TEST_OUTPUT_DIR) / "process" / "args";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string odd = (dir / "a; touch b $(x)").string();
  SpawnLauncher launcher;
  ASSERT_EQ(run_hidden_and_wait(launcher, "touch", {odd}), 0);
  EXPECT_TRUE(fs::exists(odd));
  EXPECT_FALSE(fs::exists(dir / "b"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace vt
