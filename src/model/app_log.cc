/*
 * Appends a time-stamped message to a log file as a run of steps: make the folder, move an
 * oversized file aside, open, format, write, close. No step reports failure to the caller; if the
 * open fails, the message is dropped.
 */
#include "model/app_log.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "model/folders.h"

namespace vt {

void append_log(std::string_view message, const Clock& clock) {
  append_log_to(join_path(local_dir(), "app.log"), message, clock);
}

void append_log_to(const std::filesystem::path& file, std::string_view message,
                   const Clock& clock) {
  // The error-code form does not throw for a folder that cannot be made; the open below then fails
  // instead.
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);

  struct stat st;
  // A file of exactly 1,000,000 bytes stays; at 1,000,001 it is moved. A missing file fails the
  // stat and skips this.
  if (::stat(file.c_str(), &st) == 0 && static_cast<std::uintmax_t>(st.st_size) > kLogLimitBytes) {
    const std::string older = file.native() + ".1";
    // Replaces an earlier ".1", so one older file is kept.
    std::rename(file.c_str(), older.c_str());  // on failure the file keeps growing
  }

  // Appending with O_APPEND and one write per line keeps lines from threads and processes
  // whole; nothing stays open between calls.
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const LocalDateTime t = clock.local_now();
  const std::string line = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02} {}\n", t.year, t.month,
                                       t.day, t.hour, t.minute, t.second, message);
  std::string_view rest = line;
  // A short write continues with the remainder.
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
}

}  // namespace vt
