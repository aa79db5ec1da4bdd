#include "base/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace vt {

namespace {

// How often one open may clear the temporary path before it gives up: someone keeps planting
// links there.
constexpr int kMaxRemovals = 8;

std::unexpected<Error> errno_failure(int err) { return fail(errno_text(err)); }

void close_fd(int fd) {
  if (fd >= 0) ::close(fd);
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path file, AtomicWriteOptions options, int fd)
    : file_(std::move(file)), options_(std::move(options)), fd_(fd) {}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : file_(std::move(other.file_)),
      options_(std::move(other.options_)),
      fd_(std::exchange(other.fd_, -1)) {}

AtomicFile::~AtomicFile() { abandon(); }

void AtomicFile::abandon() {
  if (fd_ < 0) return;
  // Still locked, so the name is still this file's.
  if (!options_.keep_failed_temp) ::unlink(options_.temp.c_str());
  close_fd(std::exchange(fd_, -1));
}

Result<AtomicFile> AtomicFile::open(const std::filesystem::path& file, AtomicWriteOptions options) {
  if (file.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return fail(ec.message());
  }
  if (options.temp.empty()) {
    options.temp = file;
    options.temp += ".tmp";
  }
  const char* const temp = options.temp.c_str();
  int removals = 0;
  const auto clear_name = [&]() -> Status {
    if (++removals > kMaxRemovals) return fail("the temporary file keeps being replaced");
    if (::unlink(temp) != 0 && errno != ENOENT) return errno_failure(errno);
    return {};
  };
  for (;;) {
    // O_NOFOLLOW: a symbolic link at the name fails with ELOOP instead of being written
    // through; O_NONBLOCK: a FIFO there fails with ENXIO instead of waiting for a reader.
    const int fd = ::open(temp, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                          options.mode);
    if (fd < 0) {
      const int err = errno;
      if (err != ELOOP && err != ENXIO) return errno_failure(err);
      if (auto s = clear_name(); !s) return std::unexpected(std::move(s.error()));
      continue;
    }
    if (::flock(fd, LOCK_EX) != 0) {
      const int err = errno;
      close_fd(fd);
      if (err == EINTR) continue;
      return errno_failure(err);
    }
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0) {
      const int err = errno;
      close_fd(fd);
      return errno_failure(err);
    }
    // Another writer renamed the file this one waited for over its target: start again on
    // whatever is at the name now.
    if (::lstat(temp, &named) != 0 || !same_file(held, named)) {
      close_fd(fd);
      continue;
    }
    // A second name (a hard link) or a device: emptying it would reach another file.
    if (!S_ISREG(held.st_mode) || held.st_nlink != 1) {
      auto cleared = clear_name();
      close_fd(fd);
      if (!cleared) return std::unexpected(std::move(cleared.error()));
      continue;
    }
    // A left-over file keeps no permission the caller did not ask for.
    const mode_t bits = held.st_mode & 07777;
    if ((bits & ~options.mode) != 0 && ::fchmod(fd, bits & options.mode) != 0) {
      const int err = errno;
      close_fd(fd);
      return errno_failure(err);
    }
    if (::ftruncate(fd, 0) != 0) {
      const int err = errno;
      close_fd(fd);
      return errno_failure(err);
    }
    return AtomicFile(file, std::move(options), fd);
  }
}

Status AtomicFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_failure(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Status AtomicFile::write(std::span<const std::uint8_t> bytes) {
  return write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Status AtomicFile::commit(const std::function<Status()>& before_rename) {
  // The new bytes are on the disk before any name points at them.
  if (options_.sync && ::fsync(fd_) != 0) return errno_failure(errno);
  if (before_rename) {
    if (auto s = before_rename(); !s) return s;
  }
  if (::rename(options_.temp.c_str(), file_.c_str()) != 0) return errno_failure(errno);
  // The lock goes only now: until the rename, another writer must not empty this file.
  close_fd(std::exchange(fd_, -1));
  if (!options_.sync) return {};
  // The rename itself is on the disk once the folder is.
  const std::filesystem::path folder = file_.parent_path();
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno_failure(errno);
  const int synced = ::fsync(dir);
  const int err = errno;
  close_fd(dir);
  if (synced != 0 && err != EINVAL) return errno_failure(err);
  return {};
}

Status write_file_atomically(const std::filesystem::path& file, std::string_view bytes,
                             const AtomicWriteOptions& options) {
  auto out = AtomicFile::open(file, options);
  if (!out) return std::unexpected(std::move(out.error()));
  if (auto s = out->write(bytes); !s) return s;
  return out->commit();
}

}  // namespace vt
