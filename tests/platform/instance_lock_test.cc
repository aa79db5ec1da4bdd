/*
 * Takes the same lock file several times within one process and reads the outcome from state(). A
 * lock held elsewhere is a normal result, kTaken, while a file that cannot be opened is an error
 * without a value. The lock lasts as long as the InstanceLock object that acquired it.
 */
#include "platform/instance_lock.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

// POSIX leaves it to the program to declare this; posix_spawnp needs it below.
extern char** environ;

namespace vt {
namespace {

// Unlike a usual helper of this kind it leaves the folder missing, so acquire has to create the
// parent folders itself.
std::filesystem::path temp_folder(const char* name) {
  auto dir = std::filesystem::temp_directory_path() /
             ("vt-lock-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::remove_all(dir);
  return dir;
}

TEST(InstanceLock, SecondHolderSeesItTakenUntilTheFirstLetsGo) {
  const auto file = temp_folder("clash") / "sub" / "Local_Vistane-single-instance";
  auto first = InstanceLock::acquire(file);
  ASSERT_TRUE(first.has_value()) << first.error().full();
  EXPECT_EQ(first->state(), InstanceLock::State::kAcquired);
  auto second = InstanceLock::acquire(file);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->state(), InstanceLock::State::kTaken);
  // The second object still exists in its kTaken state here, and must not stand in the third one's
  // way.
  first = InstanceLock::acquire(file.parent_path() / "other");  // lets the first lock go
  auto third = InstanceLock::acquire(file);
  ASSERT_TRUE(third.has_value());
  EXPECT_EQ(third->state(), InstanceLock::State::kAcquired);
  std::filesystem::remove_all(file.parent_path().parent_path());
}

TEST(InstanceLock, AChildStartedWhileHoldingItDoesNotKeepIt) {
  const auto dir = temp_folder("child");
  const auto file = dir / "lock";
  // Declared outside the block, as the child has to be ended after the lock's holder is gone.
  pid_t child = 0;
  {
    auto held = InstanceLock::acquire(file);
    ASSERT_TRUE(held.has_value());
    ASSERT_EQ(held->state(), InstanceLock::State::kAcquired);
    const char* argv[] = {"sleep", "3", nullptr};
    // A spawned process inherits descriptors that are not marked close-on-exec, through which a
    // file lock could outlive its holder.
    ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, const_cast<char**>(argv),
                             environ),
              0);
  }
  // The child still runs; the lock went with its holder.
  auto again = InstanceLock::acquire(file);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // Checked only after the child has been killed and reaped, so a failure leaves no process
  // behind.
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->state(), InstanceLock::State::kAcquired);
  std::filesystem::remove_all(dir);
}

TEST(InstanceLock, AFileThatCannotBeOpenedIsAnError) {
  const auto dir = temp_folder("error");
  std::filesystem::create_directories(dir / "lock");  // a folder where the file should be
  auto lock = InstanceLock::acquire(dir / "lock");
  EXPECT_FALSE(lock.has_value());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vt
