// The single-instance object: an exclusive lock on a file that the first instance holds for
// the life of its process. The file is opened close-on-exec, so a program the application
// starts (a browser, a shell) never inherits the lock and never keeps it past the application.
#pragma once

#include <filesystem>

#include "base/error.h"

namespace vt {

class InstanceLock {
 public:
  enum class State {
    kAcquired,  // this process holds the lock
    kTaken,     // another process holds it
  };

  // Creates the folder and the file when missing and tries the lock without waiting. An error
  // when the file cannot be opened or locked for another reason than the clash.
  static Result<InstanceLock> acquire(const std::filesystem::path& file);

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  // Lets the lock go.
  ~InstanceLock();

  State state() const { return state_; }
  // Keeps the lock until the process ends: the descriptor is never closed.
  void hold_for_process();

 private:
  InstanceLock(State state, int fd) : state_(state), fd_(fd) {}
  State state_;
  int fd_;
};

}  // namespace vt
