/*
 * Takes a non-blocking exclusive flock on a file and keeps it through one open descriptor: closing
 * it, on destruction or when another object is assigned over it, lets the lock go. A clash comes
 * back as a kTaken object without a descriptor, other failures as errors.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace vt {

Result<InstanceLock> InstanceLock::acquire(const std::filesystem::path& file) {
  std::error_code ec;
  // A failure here is not checked, because the open below then fails and reports it.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return failf("open {}: {}", file.string(), errno_text(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return InstanceLock(State::kAcquired, fd);
  // Saved first, since close may change errno.
  const int err = errno;
  ::close(fd);
  if (err == EWOULDBLOCK) return InstanceLock(State::kTaken, -1);
  return failf("lock {}: {}", file.string(), errno_text(err));
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : state_(other.state_), fd_(std::exchange(other.fd_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    state_ = other.state_;
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

void InstanceLock::hold_for_process() { fd_ = -1; }

}  // namespace vt
