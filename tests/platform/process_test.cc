/*
 * Runs real programs through the launcher and the output reader and checks what comes back: exit
 * codes, captured text, and errors for a program that cannot start or overstays its limit. How
 * arguments arrive is judged by the file a child process leaves on disk.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/processes.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

TEST(ProcessTest, ExitCodesComeBackAndAMissingProgramIsAnError) {
  SpawnLauncher launcher;
  EXPECT_EQ(run_hidden_and_wait(launcher, "true", {}), 0);
  EXPECT_EQ(run_hidden_and_wait(launcher, "false", {}), 1);
  auto missing = run_hidden_and_wait(launcher, "/no/such/program", {});
  // Stops the test on an unexpected success, since the next line reads the error.
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().full().find("/no/such/program"), std::string::npos);
}

TEST(ProcessTest, OutputIsReadAndAProgramPastItsLimitIsEnded) {
  using std::chrono::milliseconds;
  const std::string quick[] = {"-c", "printf '/home/me/Photos\\n'"};
  EXPECT_EQ(run_for_output("sh", quick, milliseconds(20000)).value(), "/home/me/Photos\n");
  // A dialog nobody answers: ended at the limit instead of holding its caller.
  const std::string forgotten[] = {"-c", "printf partial; exec sleep 60"};
  const auto start = std::chrono::steady_clock::now();
  auto out = run_for_output("sh", forgotten, milliseconds(300));
  // The child would sleep for 60 s, so coming back in under 30 s shows it was ended, with ample
  // room for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  ASSERT_FALSE(out);
  EXPECT_NE(out.error().full().find("did not end within 300 ms"), std::string::npos);
  const std::string none[] = {"--directory"};
  EXPECT_FALSE(run_for_output("/no/such/picker", none, milliseconds(300)));
}

TEST(ProcessTest, ArgumentsReachTheProgramAsTheyAreWithoutAShell) {
  const fs::path dir = fs::path(VT_TEST_OUTPUT_DIR) / "process" / "args";
  // An entry left by an earlier run would upset the count of one at the end.
  fs::remove_all(dir);
  fs::create_directories(dir);
  // A shell would end the command at the semicolon and try to run x.
  const std::string odd = (dir / "a; touch b $(x)").string();
  SpawnLauncher launcher;
  ASSERT_EQ(run_hidden_and_wait(launcher, "touch", {odd}), 0);
  EXPECT_TRUE(fs::exists(odd));
  EXPECT_FALSE(fs::exists(dir / "b"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace vt
