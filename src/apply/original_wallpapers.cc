/*
 * Copies a monitor's wallpaper into the originals folder and later puts recorded wallpapers back.
 * The backup returns the copy's path, or the current path unchanged when no copy could be made, so
 * a failure still leaves something to record. The restore walks the listed monitors, lets
 * usable_original_path choose between the two recorded paths, sets the result and forgets the
 * entry. One monitor's failure is logged and does not stop the others.
 */
#include "apply/original_wallpapers.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <utility>

#include "base/ascii.h"
#include "base/utf8.h"
#include "model/app_log.h"
#include "base/atomic_file.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

void write_log(const LogSink& log, std::string_view line) {
  if (log) {
    log(line);
  } else {
    append_log(line);
  }
}

// Closes the descriptor it holds.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// The source's bytes into the target through a temporary file and a rename. The source is
// opened without following a link and without waiting on a FIFO, and must still be a regular
// file once open; a target that is the source itself (a second name or a link to it) is left
// alone. False when nothing was copied.
bool copy_plain_file(const fs::path& source, const fs::path& target) {
  Fd in{::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  if (in.fd < 0) return false;
  struct stat src {};
  if (::fstat(in.fd, &src) != 0 || !S_ISREG(src.st_mode)) return false;
  struct stat dst {};
  // The first pass catches a target that is the source file itself, the second a link that leads
  // to it.
  for (const bool follow : {false, true}) {
    const int rc = follow ? ::stat(target.c_str(), &dst) : ::lstat(target.c_str(), &dst);
    if (rc == 0 && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) return false;
  }

  auto out = AtomicFile::open(target);
  if (!out) return false;
  std::array<char, 1 << 16> buffer;
  for (;;) {
    const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    // Leaving before the commit means a partial copy never takes the target's name.
    if (n < 0) return false;
    if (n == 0) break;
    if (!out->write(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) return false;
  }
  return out->commit().has_value();
}

}  // namespace

fs::path absolute_normal(const fs::path& path) {
  std::error_code ec;
  const fs::path abs = fs::absolute(path, ec);
  fs::path out = (ec ? path : abs).lexically_normal();
  // "/a/b/" becomes "/a/b", so both spellings compare equal; a bare root has no relative part and
  // stays as it is.
  if (!out.has_filename() && out.has_relative_path()) out = out.parent_path();
  return out;
}

bool is_plain_file(const fs::path& path) {
  std::error_code ec;
  // Looks at the link itself, so a symbolic link to a picture does not count as plain.
  return fs::symlink_status(path, ec).type() == fs::file_type::regular && !ec;
}

std::string backup_extension(const fs::path& source) {
  // By hand: std::filesystem gives ".png" no extension, and the rule here gives it "png".
  const std::string name = source.filename().string();
  const auto dot = name.rfind('.');
  std::string ext;
  // "Photo.PNG" gives "png"; a name without a dot, or with an unlisted ending such as "webp",
  // falls back to "jpg" below.
  if (dot != std::string::npos && name != "..") ext = ascii_lower(name.substr(dot + 1));
  for (std::string_view kept : {"jpeg", "jpg", "png", "bmp"}) {
    if (ext == kept) return ext;
  }
  return "jpg";
}

std::string backup_original_wallpaper(std::string_view current, const fs::path& originals,
                                      std::string_view stem,
                                      const std::optional<fs::path>& transcoded) {
  if (current.empty()) return std::string();
  const std::string current_text(current);
  fs::path source(current_text);
  if (!is_plain_file(source)) {
    if (!transcoded || !is_plain_file(*transcoded)) return current_text;
    source = *transcoded;
  }
  const fs::path target = originals / fmt::format("original-{}.{}", stem, backup_extension(source));
  if (absolute_normal(source) == absolute_normal(target)) return current_text;

  std::error_code ec;
  fs::create_directories(originals, ec);
  if (ec) return current_text;
  if (!copy_plain_file(source, target)) return current_text;
  return target.string();
}

std::optional<std::string> usable_original_path(std::string_view original_path,
                                                std::string_view original_entry) {
  if (!original_path.empty()) {
    std::string normal = ascii_lower(original_path);
    for (char& c : normal) {
      if (c == '/') c = '\\';
    }
    // Without a backslash rfind gives npos, and npos + 1 is 0, so the whole text is the name.
    const std::string_view name = std::string_view(normal).substr(normal.rfind('\\') + 1);
    // Windows overwrites its transcoded copy when the wallpaper changes, so that file may no
    // longer show the original.
    const bool transcoded_copy =
        normal.find("\\microsoft\\windows\\themes\\") != std::string::npos && is_valid_utf8(name) &&
        name.starts_with("transcoded");
    if (!transcoded_copy && is_plain_file(fs::path(std::string(original_path)))) {
      return std::string(original_path);
    }
  }
  // The empty text is a value the restore hands to the desktop; none means the recorded file is
  // gone and the monitor is skipped.
  if (original_entry.empty()) return std::string();
  if (is_plain_file(fs::path(std::string(original_entry)))) return std::string(original_entry);
  return std::nullopt;
}

Result<std::size_t> restore_original_wallpapers(Store& store, WallpaperSystem& desktop,
                                                const LogSink& log) {
  auto monitors = desktop.list_monitors();
  if (!monitors) return std::unexpected(monitors.error());

  std::size_t restored = 0;
  for (const DesktopMonitor& monitor : *monitors) {
    const auto entry = store.originals.find(monitor.id);
    if (entry == store.originals.end()) continue;
    const auto recorded = store.original_paths.find(monitor.id);
    const std::string_view original_path =
        recorded == store.original_paths.end() ? std::string_view() : recorded->second;
    const auto path = usable_original_path(original_path, entry->second);
    if (!path) {
      write_log(log, fmt::format("restore {}: {} is gone", monitor.id, entry->second));
      continue;
    }
    if (auto set = desktop.set_monitor_wallpaper(monitor.id, *path); !set) {
      write_log(log, fmt::format("restore {}: {:#}", monitor.id, set.error()));
      continue;
    }
    // Forgotten only after the set succeeded, so a failed monitor can be tried again later. The
    // erasures invalidate entry and original_path; path holds its own text.
    store.originals.erase(entry);
    store.original_paths.erase(monitor.id);
    ++restored;
  }

  // Taken out of the store before the attempt, so a position that fails to set is logged and not
  // kept for a later restore.
  if (const auto position = std::exchange(store.original_position, std::nullopt)) {
    if (auto set = desktop.set_wallpaper_position(*position); !set) {
      write_log(log, fmt::format("restore position: {:#}", set.error()));
    }
  }
  // Reached even when nothing was restored; only a failed monitor listing returns earlier, with
  // the store untouched.
  store.paused = true;
  write_log(log, fmt::format("restored {} original wallpaper(s)", restored));
  return restored;
}

}  // namespace vt
