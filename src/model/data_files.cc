#include "model/data_files.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "base/atomic_file.h"
#include "base/utf8.h"
#include "model/app_log.h"
#include "model/folders.h"
#include "model/settings_json.h"
#include "model/store_json.h"

namespace vt {

namespace {

// Why a load left the user's data in the file's place unread.
enum class Unread { None, CannotRead, Corrupt };

// What this process knows about one data file. `unread` is set when a load found the file but
// could not read it (or could not move a corrupt one away): the next save then moves the file
// aside before it writes, so the user's unread data is never replaced by defaults.
struct DataFileState {
  std::mutex save;  // saves of one path share the temporary file: one at a time
  std::atomic<Unread> unread{Unread::None};
};

// One state per path, for the life of the process. Never destroyed: a save may still run on
// the worker thread while the process exits.
DataFileState& state_of(const std::filesystem::path& file) {
  static auto* const mutex = new std::mutex;
  static auto* const states = new std::map<std::string, std::unique_ptr<DataFileState>>;
  std::error_code ec;
  std::filesystem::path key = std::filesystem::absolute(file, ec);
  if (ec) key = file;
  std::lock_guard lock(*mutex);
  auto& slot = (*states)[key.lexically_normal().string()];
  if (!slot) slot = std::make_unique<DataFileState>();
  return *slot;
}

const Clock& clock_of(const DataFileHooks& hooks) {
  return hooks.clock ? *hooks.clock : system_clock();
}

void log_line(const DataFileHooks& hooks, const std::string& line) {
  if (hooks.log) {
    hooks.log(line);
  } else {
    append_log(line, clock_of(hooks));
  }
}

// Closes a descriptor on every path out.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Far beyond any real store: a larger file is not read into memory at all.
constexpr std::size_t kMaxDataFileBytes = std::size_t{64} << 20;

struct FileRead {
  enum class Kind { Missing, Unreadable, Text } kind = Kind::Missing;
  std::string why;  // of an unreadable file
  std::string text;
};

FileRead unreadable(std::string why) { return {FileRead::Kind::Unreadable, std::move(why), {}}; }

// The whole file through open/read, so that a folder in the file's place is a read failure.
// Only a plain file of at most kMaxDataFileBytes is read: a device such as /dev/zero or a huge
// file would otherwise never end or take all memory.
FileRead read_whole_file(const std::filesystem::path& file) {
  // O_NONBLOCK keeps a FIFO in the file's place from hanging the load.
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return {};
    return unreadable(errno_text(err));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return unreadable(errno_text(errno));
  if (S_ISDIR(st.st_mode)) return unreadable(errno_text(EISDIR));
  if (!S_ISREG(st.st_mode)) return unreadable("not a regular file");
  const auto too_large = [] {
    return unreadable(fmt::format("larger than {} bytes", kMaxDataFileBytes));
  };
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxDataFileBytes) return too_large();
  FileRead out;
  out.text.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n > 0) {
      // The file may grow while it is read.
      if (out.text.size() + static_cast<std::size_t>(n) > kMaxDataFileBytes) return too_large();
      out.text.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      return unreadable(errno_text(errno));
    }
  }
  out.kind = FileRead::Kind::Text;
  return out;
}

// The decoding of a whole data file: UTF-8 first, then the byte-order marks, then the record.
template <class Rec, class Parse>
std::expected<Rec, std::string> decode_data_text(std::string_view text, Parse parse) {
  if (auto fault = find_utf8_fault(text)) return std::unexpected(utf8_fault_text(*fault));
  auto rec = parse(without_byte_order_marks(text));
  if (!rec) return std::unexpected(rec.error().display());
  return std::move(*rec);
}

// Moves a corrupt file aside and says so in the log.
void set_aside_corrupt(const std::filesystem::path& file, const std::string& why,
                       const DataFileHooks& hooks, DataFileState& state) {
  const auto target = data_set_aside_path(file, clock_of(hooks).unix_seconds());
  if (::rename(file.c_str(), target.c_str()) == 0) {
    state.unread = Unread::None;
    log_line(hooks,
             fmt::format("{} was corrupt ({}); moved to {}", file.string(), why, target.string()));
    return;
  }
  const int err = errno;
  // Still in place and still unread: a save must not replace it.
  state.unread = Unread::Corrupt;
  log_line(hooks, fmt::format("{} was corrupt ({}); could not be moved to {} ({})", file.string(),
                              why, target.string(), errno_text(err)));
}

template <class Rec, class Parse>
Rec load_record(const std::filesystem::path& file, const DataFileHooks& hooks, Parse parse) {
  DataFileState& state = state_of(file);
  FileRead read = read_whole_file(file);
  switch (read.kind) {
    case FileRead::Kind::Missing:
      state.unread = Unread::None;
      return Rec{};
    case FileRead::Kind::Unreadable:
      state.unread = Unread::CannotRead;
      log_line(hooks, fmt::format("{} cannot be read ({})", file.string(), read.why));
      return Rec{};
    case FileRead::Kind::Text:
      break;
  }
  auto rec = decode_data_text<Rec>(read.text, parse);
  if (rec) {
    state.unread = Unread::None;
    return std::move(*rec);
  }
  set_aside_corrupt(file, rec.error(), hooks, state);
  return Rec{};
}

Status errno_status(int err) { return fail(errno_text(err)); }

// A save of this process found the data file unread by its load: it goes aside first.
Status move_unread_aside(const std::filesystem::path& file, const DataFileHooks& hooks,
                         DataFileState& state) {
  const Unread unread = state.unread;
  if (unread == Unread::None) return {};
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) {
    if (errno != ENOENT) return errno_status(errno);
    state.unread = Unread::None;  // gone meanwhile: nothing to keep
    return {};
  }
  const auto target = data_set_aside_path(file, clock_of(hooks).unix_seconds());
  if (::rename(file.c_str(), target.c_str()) != 0) {
    return failf("the unread file could not be moved aside: {}", errno_text(errno));
  }
  state.unread = Unread::None;
  log_line(hooks, fmt::format("{} {} when it was loaded; moved to {} before saving", file.string(),
                              unread == Unread::Corrupt ? "was corrupt" : "could not be read",
                              target.string()));
  return {};
}

Status save_text(const std::filesystem::path& file, std::string_view text,
                 const DataFileHooks& hooks) {
  DataFileState& state = state_of(file);
  std::lock_guard lock(state.save);
  // A failed save keeps its temporary file; the next one empties and reuses it.
  auto out = AtomicFile::open(file, {.temp = data_temp_path(file), .keep_failed_temp = true});
  if (!out) return std::unexpected(std::move(out.error()));
  if (auto s = out->write(text); !s) return s;
  return out->commit([&] { return move_unread_aside(file, hooks, state); });
}

}  // namespace

std::filesystem::path data_temp_path(const std::filesystem::path& file) {
  std::filesystem::path p = file;
  return p.replace_extension("json.tmp");
}

std::filesystem::path data_set_aside_path(const std::filesystem::path& file,
                                          std::int64_t unix_seconds) {
  std::filesystem::path p = file;
  return p.replace_extension(fmt::format("bad-{}", unix_seconds));
}

Settings load_settings_file(const std::filesystem::path& file, const DataFileHooks& hooks) {
  return load_record<Settings>(file, hooks, parse_settings_text);
}

Store load_store_file(const std::filesystem::path& file, const DataFileHooks& hooks) {
  return load_record<Store>(file, hooks, parse_store_text);
}

Status save_settings_file(const std::filesystem::path& file, const Settings& settings,
                          const DataFileHooks& hooks) {
  return save_text(file, settings_to_text(settings), hooks);
}

Status save_store_file(const std::filesystem::path& file, const Store& store,
                       const DataFileHooks& hooks) {
  return save_text(file, store_to_text(store), hooks);
}

template <class Rec, class Parse>
Rec read_record_quietly(const std::filesystem::path& file, Parse parse) {
  FileRead read = read_whole_file(file);
  if (read.kind != FileRead::Kind::Text) return Rec{};
  auto rec = decode_data_text<Rec>(read.text, parse);
  return rec ? std::move(*rec) : Rec{};
}

Settings read_settings_quietly(const std::filesystem::path& file) {
  return read_record_quietly<Settings>(file, parse_settings_text);
}

Store read_store_quietly(const std::filesystem::path& file) {
  return read_record_quietly<Store>(file, parse_store_text);
}

Settings load_settings() { return load_settings_file(settings_path()); }
Store load_store() { return load_store_file(store_path()); }
Status save_settings(const Settings& settings) {
  return save_settings_file(settings_path(), settings);
}
Status save_store(const Store& store) { return save_store_file(store_path(), store); }

void merge_rotation_state(Store& shared, const Store& worker) {
  shared.history = worker.history;
  shared.cursor = worker.cursor;
  shared.originals = worker.originals;
  shared.original_paths = worker.original_paths;
  shared.original_position = worker.original_position;
  shared.last_photo_at = worker.last_photo_at;
  shared.paused = worker.paused;
}

// The records are plain values: a copy is deep.
Settings clone_settings(const Settings& settings) { return settings; }
Store clone_store(const Store& store) { return store; }
Quote clone_quote(const Quote& quote) { return quote; }

}  // namespace vt
