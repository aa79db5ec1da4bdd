// Test runs of the saver as real child processes: one at a time, and none within a second of
// the last one's end.
#include "screensaver/saver_test_run.h"

#include <gtest/gtest.h>

#include <thread>

namespace vt {
namespace {

using namespace std::chrono_literals;

// Waits (bounded) until no run is going on.
bool wait_until_ended(const SaverTestRuns& runs) {
  for (int i = 0; i < 500 && runs.state().running; ++i) std::this_thread::sleep_for(10ms);
  return !runs.state().running;
}

TEST(SaverTestRun, OneRunAtATimeAndASecondBetweenRuns) {
  SpawnLauncher launcher;
  SaverTestRuns runs(launcher);
  const std::vector<std::string> short_run = {"-c", "sleep 0.2"};
  EXPECT_EQ(runs.start("/bin/sh", short_run), true);
  EXPECT_EQ(runs.start("/bin/sh", short_run), false);  // still running
  ASSERT_TRUE(wait_until_ended(runs));
  const auto ended = runs.state().ended.value();
  EXPECT_EQ(runs.start("/bin/sh", short_run), false);  // under a second after the end
  std::this_thread::sleep_until(ended + 1s + 20ms);
  EXPECT_EQ(runs.start("/bin/sh", short_run), true);
  ASSERT_TRUE(wait_until_ended(runs));
}

TEST(SaverTestRun, FailuresToStart) {
  SpawnLauncher launcher;
  SaverTestRuns missing(launcher);
  auto r = missing.start("/nonexistent/vistane", {"/s"});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().full().find("/nonexistent/vistane"), std::string::npos);
  EXPECT_FALSE(missing.state().running);
  EXPECT_FALSE(missing.state().ended.has_value());

  // A watcher that cannot start is an error, not the end of the process; the run counts as
  // over, so a later request waits only the usual second.
  SaverTestRuns no_threads(
      launcher, [](std::function<void()>) -> Status { return fail("failed to spawn thread"); });
  auto t = no_threads.start("/bin/true", {});
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().full(), "failed to spawn thread");
  EXPECT_FALSE(no_threads.state().running);
  EXPECT_TRUE(no_threads.state().ended.has_value());
}

}  // namespace
}  // namespace vt
