// A test run of the screen saver started from the settings page: the program itself as a child
// process with "/s", at most one at a time and not within a second of the last one's end.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "platform/process.h"
#include "platform/thread_start.h"

namespace vt {

// The record shared by the starter and the watcher of each child.
struct SaverTestState {
  bool running = false;
  std::optional<std::chrono::steady_clock::time_point> ended;
};

class SaverTestRuns {
 public:
  explicit SaverTestRuns(ProcessLauncher& launcher,
                         ThreadStarter start_thread = start_detached_thread);

  // True when `program` was started with `args`; false while a run is going on or less than a
  // second after the last one ended. A start failure is the launcher's error; a watcher that
  // cannot be started is "failed to spawn thread", and the run then counts as ended now.
  Result<bool> start(const std::string& program, const std::vector<std::string>& args);

  SaverTestState state() const;

 private:
  struct Shared {
    std::mutex lock;
    SaverTestState state;
  };
  ProcessLauncher& launcher_;
  ThreadStarter start_thread_;
  // Shared with the watcher threads, which may outlive this object.
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// The process's one record: the program file itself with "/s", through this process's
// desktop facilities.
Result<bool> start_saver_test();

}  // namespace vt
