/*
 * Applies on/off requests on a detached thread. request() stores the newest value and starts run()
 * unless one is active; run() takes values until none is left.
 */
#include "server/shortcut_jobs.h"

#include <system_error>
#include <thread>
#include <utility>

namespace vt {

ShortcutJobs::ShortcutJobs(std::function<void(bool on)> apply,
                           std::function<void(std::string_view)> log)
    : apply_(std::move(apply)), log_(std::move(log)) {}

void ShortcutJobs::run(std::shared_ptr<Shared> shared, std::function<void(bool)> apply) {
  for (;;) {
    bool on = false;
    {
      std::lock_guard lock(shared->mu);
      // Finding nothing and clearing the flag happen under one lock, so a request is either seen
      // here or starts a new thread.
      if (!shared->wanted) {
        shared->running = false;
        return;
      }
      on = *shared->wanted;
      shared->wanted.reset();
    }
    apply(on);
  }
}

void ShortcutJobs::request(bool on) {
  {
    std::lock_guard lock(shared_->mu);
    shared_->wanted = on;
    if (shared_->running) return;
    shared_->running = true;
  }
  try {
    // The thread gets its own copies and may outlive this object.
    std::thread(run, shared_, apply_).detach();
  } catch (const std::system_error& e) {
    {
      std::lock_guard lock(shared_->mu);
      // Left set, the flag would keep later requests from starting a thread.
      shared_->running = false;
    }
    if (log_) log_(std::string("desktop shortcut: could not start its thread: ") + e.what());
  }
}

std::function<void(bool on)> ShortcutJobs::requester(std::function<void(bool on)> apply,
                                                     std::function<void(std::string_view)> log) {
  auto jobs = std::make_shared<ShortcutJobs>(std::move(apply), std::move(log));
  return [jobs](bool on) { jobs->request(on); };
}

}  // namespace vt
