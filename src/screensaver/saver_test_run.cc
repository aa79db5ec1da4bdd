/*
 * Starts the saver as a child process and keeps track of whether it still runs. A start marks the
 * run as going on and hands the child to a watcher thread, which waits for its end and records the
 * time. Starter and watcher share one record behind one lock.
 */
#include "screensaver/saver_test_run.h"

#include "desktop/wallpaper_system.h"
#include "model/folders.h"

namespace vt {

SaverTestRuns::SaverTestRuns(ProcessLauncher& launcher, ThreadStarter start_thread)
    : launcher_(launcher), start_thread_(std::move(start_thread)) {}

SaverTestState SaverTestRuns::state() const {
  std::lock_guard guard(shared_->lock);
  return shared_->state;
}

Result<bool> SaverTestRuns::start(const std::string& program,
                                  const std::vector<std::string>& args) {
  // Held until the function returns, so two callers cannot both pass the checks, and a watcher
  // whose child ends at once cannot record the end before the start is complete.
  std::lock_guard guard(shared_->lock);
  SaverTestState& state = shared_->state;
  const auto now = std::chrono::steady_clock::now();
  if (state.running) return false;
  if (state.ended && now - *state.ended < std::chrono::seconds(1)) return false;

  auto child = launcher_.start_hidden(program, args);
  if (!child) return std::unexpected(child.error());
  state.running = true;

  std::shared_ptr<ChildProcess> watched(std::move(*child));
  // Captures the shared record and not `this`. The wait happens before the lock is taken, so
  // state() is not blocked while the child runs.
  auto watch = [shared = shared_, watched] {
    (void)watched->wait();
    std::lock_guard guard(shared->lock);
    shared->state.running = false;
    shared->state.ended = std::chrono::steady_clock::now();
  };
  if (auto started = start_thread_(std::move(watch)); !started) {
    // Nobody will see this child end; count the run as over so that the next one can start.
    state.running = false;
    state.ended = std::chrono::steady_clock::now();
    return std::unexpected(started.error());
  }
  return true;
}

Result<bool> start_saver_test() {
  static SaverTestRuns runs(process_desktop_platform().processes);
  const std::string program = exe_path_text();
  if (program.empty()) return fail("the program file's path is unknown");
  return runs.start(program, {"/s"});
}

}  // namespace vt
