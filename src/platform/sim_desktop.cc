/*
 * Simulates the Windows desktop calls for wallpaper, monitors, registry, screen saver and process
 * start on top of a JSON state file in one folder. A simulated call goes through sim_call, which
 * opens a Session, runs the call's lambda on the loaded state, saves the state if it changed and
 * appends a journal line, all under one lock. Nothing is cached between calls, so an edit made to
 * the file by hand or by another process is seen by the next call. The lambdas run with a
 * non-recursive process lock held, so they must not start another simulated call.
 */
#include "platform/sim_desktop.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <utility>

#include "base/ascii.h"
#include "base/atomic_file.h"
#include "base/unique_fd.h"
#include "base/utf16.h"
#include "platform/powershell.h"
#include "platform/sim_json.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

// How a call reports its result: an HRESULT, a Win32 error code, or a BOOL.
enum class Form { HResult, Win32, Bool };

// A file bigger than this is not a state anyone wrote.
constexpr std::uintmax_t kMaxStateBytes = 16u << 20;
// The journal moves to "calls.jsonl.1" past this size, so a long run does not fill the disk.
constexpr off_t kMaxJournalBytes = 4 << 20;

// Code for trouble with the folder, the lock or the files. HResult and Bool calls share E_FAIL;
// for a Bool call the journal shows only false, so the exact code does not matter there.
std::uint32_t io_code(Form form) { return form == Form::Win32 ? kErrorAccessDenied : kEFail; }
// Used when desktop.json was read but does not parse, so a damaged file can be told from one that
// could not be opened. HResult calls get the same Win32 code wrapped as an HRESULT.
std::uint32_t bad_state_code(Form form) {
  return form == Form::Win32 ? kErrorInvalidData : hresult_from_win32(kErrorInvalidData);
}

// Threads of one process share one lock: flock alone would serialise them too, but only per
// open file, and the process lock keeps the order of journal lines that of the calls.
std::mutex& process_lock() {
  // A function-local static is made on first use, and the language makes that first use
  // thread-safe, so there is no order of start-up to worry about.
  static std::mutex m;
  return m;
}

// Reads the whole file or fails. `missing` is set only when the open itself fails, and is true
// only for ENOENT; the caller must start it at false, since the later failures leave it alone.
Result<std::string> read_state_text(const fs::path& file, bool& missing) {
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    missing = errno == ENOENT;
    return fail(errno_text(errno));
  }
  struct stat st {};
  // The checks are made on the open descriptor rather than the path, so they hold for the very
  // file that is then read, even if the name is replaced meanwhile.
  if (::fstat(fd.get(), &st) != 0) return fail(errno_text(errno));
  if (!S_ISREG(st.st_mode)) return fail("not a plain file");
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxStateBytes) return fail("too large");
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      // A signal can interrupt the read before any bytes arrive; that is no error, so the read is
      // tried again.
      if (errno == EINTR) continue;
      return fail(errno_text(errno));
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    // The limit is tested again while reading because the file may have grown since fstat. The
    // text can pass the limit by at most one buffer before this stops it.
    if (text.size() > kMaxStateBytes) return fail("too large");
  }
  return text;
}

// The journal's form of a call's value; null for values it does not show.
template <class T>
Json journal_value(const T& v) {
  // The branches must be `if constexpr`: each one compiles only for its own type. A null result
  // makes journal() leave out the "value" entry, which is what happens for an empty optional
  // string and for the wallpaper object's pointer.
  if constexpr (std::is_same_v<T, Rect>) {
    return rect_json(v);
  } else if constexpr (std::is_same_v<T, std::optional<std::u16string>>) {
    return v ? Json(from_utf16(*v)) : Json();
  } else if constexpr (std::is_same_v<T, RegValue>) {
    return reg_value_json(v);
  } else if constexpr (std::is_same_v<T, MonitorInfo>) {
    return Json{{"monitor", rect_json(v.monitor)},
                {"work", rect_json(v.work)},
                {"flags", v.flags},
                {"device", from_utf16(v.device)}};
  } else if constexpr (std::is_arithmetic_v<T>) {
    return Json(v);
  } else {
    return Json();
  }
}

// One call's hold on the desktop: the process lock, the folder lock, then the state.
class Session {
 public:
  // Blocks until no other Session is alive in this process. The folder and its lock file are not
  // touched until open(), which must succeed before state() means anything.
  Session(const fs::path& folder, Form form)
      : folder_(folder), form_(form), guard_(process_lock()) {}

  // Takes the folder lock, then loads the state. A failure before the lock is held leaves locked()
  // false, and sim_call then writes no journal line; a failure after it is still journaled.
  CallStatus open() {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec)
      return call_failed(io_code(form_), fmt::format("{}: {}", folder_.string(), ec.message()));
    const fs::path lock_file = folder_ / "desktop.lock";
    // The lock has a file of its own because desktop.json may not exist yet. O_NOFOLLOW makes the
    // open fail if the name is a symbolic link, and O_CLOEXEC keeps a started program from
    // inheriting the descriptor and with it the lock.
    lock_.reset(::open(lock_file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (lock_.get() < 0)
      return call_failed(io_code(form_),
                         fmt::format("{}: {}", lock_file.string(), errno_text(errno)));
    while (::flock(lock_.get(), LOCK_EX) != 0) {
      if (errno != EINTR)
        return call_failed(io_code(form_),
                           fmt::format("{}: {}", lock_file.string(), errno_text(errno)));
    }
    // Set before the state is read, so a call that fails on an unreadable or damaged desktop.json
    // still gets its journal line.
    locked_ = true;
    const fs::path file = folder_ / "desktop.json";
    bool missing = false;
    auto text = read_state_text(file, missing);
    if (!text) {
      // Only a missing file leads to the default state. With another read error the call fails,
      // since going on with defaults would let save() overwrite a state that does exist.
      if (!missing)
        return call_failed(io_code(form_),
                           fmt::format("{}: {}", file.string(), text.error().full()));
      state_ = default_sim_state();
      changed = true;  // the first use writes the state a person can then edit
      return {};
    }
    auto state = parse_sim_state(*text);
    if (!state)
      return call_failed(bad_state_code(form_),
                         fmt::format("{}: {}", file.string(), state.error().full()));
    state_ = std::move(*state);
    return {};
  }

  SimState& state() { return state_; }
  bool locked() const { return locked_; }

  // Does nothing unless `changed` is set, so a call that only reads leaves desktop.json as it was.
  // The flag is cleared only after the write succeeded.
  CallStatus save() {
    if (!changed) return {};
    const fs::path file = folder_ / "desktop.json";
    if (auto s = write_file_atomically(file, sim_state_text(state_)); !s)
      return call_failed(io_code(form_), fmt::format("{}: {}", file.string(), s.error().full()));
    changed = false;
    return {};
  }

  // One line in "calls.jsonl"; a journal that cannot be written does not fail the call.
  void journal(std::string_view call, Json args, const CallError* error, Json value) {
    Json line{{"call", call}, {"args", std::move(args)}};
    const std::uint32_t code = error ? error->code : 0;
    // The result is written the way the real call would report it. A success is the text of
    // HRESULT 0, the number 0 or true, and a failed Bool call is just false.
    switch (form_) {
      case Form::HResult:
        line["result"] = hresult_text(code);
        break;
      case Form::Win32:
        line["result"] = code;
        break;
      case Form::Bool:
        line["result"] = error == nullptr;
        break;
    }
    if (!value.is_null()) line["value"] = std::move(value);
    // An indent of -1 keeps the JSON on a single line, as the journal's format needs. The replace
    // handler puts a substitute character for invalid UTF-8, where the default handler would
    // throw.
    const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    const fs::path file = folder_ / "calls.jsonl";
    struct stat st {};
    // The size is checked before the append, so a file of exactly 4194304 bytes still takes one
    // more line and the next call moves it away. The rename replaces an earlier "calls.jsonl.1",
    // so one old journal is kept at most.
    if (::lstat(file.c_str(), &st) == 0 && st.st_size > kMaxJournalBytes) {
      fs::path old = file;
      old += ".1";
      ::rename(file.c_str(), old.c_str());
    }
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0) return;
    (void)write_all(fd.get(), text);
  }

  // Set by open() for a fresh default state and by a call's lambda through the reference sim_call
  // passes. A lambda should only ever set it to true, or the default state of a first use would
  // not be written.
  bool changed = false;

 private:
  fs::path folder_;
  Form form_;
  // Declared before lock_ so that it is destroyed after it: the folder lock's descriptor goes
  // first and the process lock last. The next thread therefore does not enter while this Session
  // still holds the file.
  std::lock_guard<std::mutex> guard_;
  UniqueFd lock_;
  bool locked_ = false;
  SimState state_;
};

// Runs one call: `fn(state, changed)` gives its result and says whether it changed the state.
template <class T, class F>
CallResult<T> sim_call(const fs::path& folder, std::string_view call, Json args, Form form,
                       F&& fn) {
  Session session(folder, form);
  // The steps run in a lambda called at once, so that each early return still lands in `result`
  // and reaches the journal code below.
  CallResult<T> result = [&]() -> CallResult<T> {
    if (auto s = session.open(); !s) return std::unexpected(s.error());
    CallResult<T> r = fn(session.state(), session.changed);
    // Saving comes before journaling, and a failed save replaces the call's own result, so the
    // journal never shows success for a change that was not stored. It also runs after a failed
    // `fn`; on first use that writes the default state although the call failed.
    if (auto s = session.save(); !s) return std::unexpected(s.error());
    return r;
  }();
  if (session.locked()) {
    if (result) {
      if constexpr (std::is_void_v<T>) {
        session.journal(call, std::move(args), nullptr, Json());
      } else {
        session.journal(call, std::move(args), nullptr, journal_value(*result));
      }
    } else {
      session.journal(call, std::move(args), &result.error(), Json());
    }
  }
  return result;
}

// The injected failure of a call on a target, if any.
std::optional<std::uint32_t> injected(const SimState& state, std::string_view call,
                                      std::string_view target) {
  // A code set for the exact target wins over the one for the whole call. If "GetWallpaper" has
  // one code for monitor A and another for all, A gets its own and the other monitors the general
  // one. Calls without a target pass an empty string.
  const auto it = state.failures.find(std::string(call));
  if (it == state.failures.end()) return std::nullopt;
  const auto per = it->second.per_target.find(std::string(target));
  if (per != it->second.per_target.end()) return per->second;
  return it->second.all;
}

// A monitor without a device path has the empty id here, both for lookups and for injected
// failures.
std::string monitor_id(const SimMonitor& m) { return m.device_path.value_or(""); }

// Compares the id exactly, case included, and gives the first match. The pointer goes into the
// Session's state, so it must not be kept past the call.
SimMonitor* find_monitor(SimState& state, std::string_view id) {
  for (auto& m : state.monitors)
    if (monitor_id(m) == id) return &m;
  return nullptr;
}

// Windows keeps its own copy of each picture it sets; the sim does when asked to.
void copy_to_themes(const std::string& picture, std::size_t index) {
  // Without APPDATA there is nowhere to copy to and the step is skipped. Failures here are
  // dropped, so they do not affect the result of SetWallpaper.
  const char* appdata = std::getenv("APPDATA");
  if (appdata == nullptr) return;
  const fs::path themes = fs::path(appdata) / "Microsoft" / "Windows" / "Themes";
  std::error_code ec;
  fs::create_directories(themes, ec);
  std::ifstream in(picture, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // A picture that could not be opened or read leaves the stream failed, and then neither copy is
  // written. Otherwise the monitor at index 2 gets "Transcoded_002", while "TranscodedWallpaper"
  // holds the picture set last on whichever monitor.
  if (!in) return;
  (void)write_file_atomically(themes / fmt::format("Transcoded_{:03}", index), bytes.view());
  (void)write_file_atomically(themes / "TranscodedWallpaper", bytes.view());
}

// Holds only the folder and no state, so several objects, or several processes, see each other's
// changes at their next call. The methods differ only in their lambdas; an injected failure is
// looked for first, before arguments are checked.
class SimWallpaperObject final : public DesktopWallpaper {
 public:
  explicit SimWallpaperObject(fs::path folder) : folder_(std::move(folder)) {}

  CallResult<std::uint32_t> GetMonitorDevicePathCount() override {
    return sim_call<std::uint32_t>(folder_, "GetMonitorDevicePathCount", Json::array(),
                                   Form::HResult,
                                   [](SimState& s, bool&) -> CallResult<std::uint32_t> {
                                     if (auto f = injected(s, "GetMonitorDevicePathCount", ""))
                                       return call_failed(*f);
                                     return static_cast<std::uint32_t>(s.monitors.size());
                                   });
  }

  CallResult<std::optional<std::u16string>> GetMonitorDevicePathAt(std::uint32_t index) override {
    using T = std::optional<std::u16string>;
    return sim_call<T>(folder_, "GetMonitorDevicePathAt", Json::array({index}), Form::HResult,
                       [index](SimState& s, bool&) -> CallResult<T> {
                         if (auto f = injected(s, "GetMonitorDevicePathAt", std::to_string(index)))
                           return call_failed(*f);
                         // Valid indexes run from 0 to the count less one. A monitor that exists
                         // but has no device path is a success with an empty value, distinct from
                         // this error.
                         if (index >= s.monitors.size()) return call_failed(kEInvalidArg);
                         const auto& path = s.monitors[index].device_path;
                         return path ? T(to_utf16(*path)) : T();
                       });
  }

  CallResult<Rect> GetMonitorRECT(std::u16string_view monitor_id) override {
    const std::string id = from_utf16(monitor_id);
    return sim_call<Rect>(folder_, "GetMonitorRECT", Json::array({id}), Form::HResult,
                          [&id](SimState& s, bool&) -> CallResult<Rect> {
                            if (auto f = injected(s, "GetMonitorRECT", id)) return call_failed(*f);
                            const SimMonitor* m = find_monitor(s, id);
                            if (m == nullptr) return call_failed(kEInvalidArg);
                            return m->rect;
                          });
  }

  CallResult<std::optional<std::u16string>> GetWallpaper(std::u16string_view monitor_id) override {
    using T = std::optional<std::u16string>;
    const std::string id = from_utf16(monitor_id);
    return sim_call<T>(folder_, "GetWallpaper", Json::array({id}), Form::HResult,
                       [&id](SimState& s, bool&) -> CallResult<T> {
                         if (auto f = injected(s, "GetWallpaper", id)) return call_failed(*f);
                         const SimMonitor* m = find_monitor(s, id);
                         if (m == nullptr) return call_failed(kEInvalidArg);
                         return m->wallpaper ? T(to_utf16(*m->wallpaper)) : T();
                       });
  }

  // An empty path clears the monitor's picture. Any other path must name an existing regular file,
  // links followed, and is stored as given; on failure the old picture stays.
  CallStatus SetWallpaper(std::u16string_view monitor_id, std::u16string_view path) override {
    const std::string id = from_utf16(monitor_id);
    const std::string picture = from_utf16(path);
    return sim_call<void>(folder_, "SetWallpaper", Json::array({id, picture}), Form::HResult,
                          [&](SimState& s, bool& changed) -> CallStatus {
                            if (auto f = injected(s, "SetWallpaper", id)) return call_failed(*f);
                            SimMonitor* m = find_monitor(s, id);
                            if (m == nullptr) return call_failed(kEInvalidArg);
                            if (picture.empty()) {
                              m->wallpaper.reset();  // no picture
                            } else {
                              struct stat st {};
                              if (::stat(picture.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                                return call_failed(hresult_from_win32(kErrorFileNotFound));
                              m->wallpaper = picture;
                              // find_monitor returned a pointer into the monitors vector, so
                              // subtracting the vector's start gives the monitor's index for the
                              // copy's name.
                              if (s.transcode)
                                copy_to_themes(picture,
                                               static_cast<std::size_t>(m - s.monitors.data()));
                            }
                            changed = true;
                            return {};
                          });
  }

  CallResult<std::int32_t> GetPosition() override {
    return sim_call<std::int32_t>(folder_, "GetPosition", Json::array(), Form::HResult,
                                  [](SimState& s, bool&) -> CallResult<std::int32_t> {
                                    if (auto f = injected(s, "GetPosition", ""))
                                      return call_failed(*f);
                                    return s.position;
                                  });
  }

  CallStatus SetPosition(std::int32_t position) override {
    return sim_call<void>(folder_, "SetPosition", Json::array({position}), Form::HResult,
                          [position](SimState& s, bool& changed) -> CallStatus {
                            if (auto f = injected(s, "SetPosition", "")) return call_failed(*f);
                            // Accepts 0 to 5 inclusive; the check stands before the assignment so
                            // a refused position leaves the state unchanged.
                            if (position < 0 || position > 5) return call_failed(kEInvalidArg);
                            s.position = position;
                            changed = true;
                            return {};
                          });
  }

 private:
  fs::path folder_;
};

// Area shared by two rectangles, 0 when they are apart or only touch. For 0..1920 against
// 1000..3000 across and 0..1080 for both down, it is 920 * 1080 = 993600.
std::int64_t overlap(const Rect& a, const Rect& b) {
  // Widened to 64 bits before the subtraction, since coordinates far apart could overflow 32 bits.
  const std::int64_t w = std::int64_t{std::min(a.right, b.right)} - std::max(a.left, b.left);
  const std::int64_t h = std::int64_t{std::min(a.bottom, b.bottom)} - std::max(a.top, b.top);
  // Both sides are tested because rectangles apart in both directions give two negative lengths,
  // whose product would look like a real area.
  return w > 0 && h > 0 ? w * h : 0;
}

// When `found` is false, `key` is the end iterator and must not be dereferenced. Adding to or
// erasing from the registry vector can invalidate it.
struct KeyPlace {
  std::vector<SimRegKey>::iterator key;
  bool found;
};

// Keys are a flat list of full paths compared without regard to ASCII case. A parent is not found
// merely because a key below it is listed.
KeyPlace find_key(SimState& s, std::string_view path) {
  auto it = std::find_if(s.registry.begin(), s.registry.end(),
                         [&](const SimRegKey& k) { return ascii_iequals(k.path, path); });
  return {it, it != s.registry.end()};
}

auto find_value(SimRegKey& key, std::string_view name) {
  return std::find_if(key.values.begin(), key.values.end(),
                      [&](const auto& v) { return ascii_iequals(v.first, name); });
}

// The key itself or a key below it.
bool in_tree(std::string_view path, std::string_view root) {
  // The character after the root must be a backslash, so with root "Software\App" the path
  // "Software\App\Sub" is in the tree and "Software\Apple" is not. The length test comes first and
  // keeps the index in range.
  return ascii_iequals(path, root) || (path.size() > root.size() && path[root.size()] == '\\' &&
                                       ascii_iequals(path.substr(0, root.size()), root));
}

// The screen-saver actions of SystemParametersInfoW read and write one member each.
template <class T>
std::optional<T> spi_get(const fs::path& folder, std::string_view action, T SimState::*member) {
  // Failure of any kind, from the folder to an injected one, becomes an empty optional. The
  // injected code itself is not used, since a BOOL call can only say that it failed.
  auto r = sim_call<T>(folder, action, Json::array(), Form::Bool,
                       [&](SimState& s, bool&) -> CallResult<T> {
                         if (injected(s, action, "")) return call_failed(kEFail);
                         return s.*member;
                       });
  return r ? std::optional<T>(*r) : std::nullopt;
}

// T is deduced from both the member and the value, so the two must have exactly the same type.
// False means that the change was refused or could not be saved.
template <class T>
bool spi_set(const fs::path& folder, std::string_view action, T SimState::*member, T value) {
  return sim_call<void>(folder, action, Json::array({value}), Form::Bool,
                        [&](SimState& s, bool& changed) -> CallStatus {
                          if (injected(s, action, "")) return call_failed(kEFail);
                          s.*member = value;
                          changed = true;
                          return {};
                        })
      .has_value();
}

}  // namespace

// Touches no files; the folder and the state are made by the first call that opens a Session.
SimDesktop::SimDesktop(fs::path folder) : folder_(std::move(folder)) {}

// Not a simulated call, so nothing is journaled. The save matters on first use, when it writes the
// default state; what is returned is a copy and stays valid after the locks are released.
Result<SimState> SimDesktop::read_state() {
  Session session(folder_, Form::Win32);
  if (auto s = session.open(); !s) return fail(s.error().detail);
  if (auto s = session.save(); !s) return fail(s.error().detail);
  return session.state();
}

// `change` runs with both locks held, so it must not call back into a SimDesktop: the process lock
// is not recursive and the thread would wait for itself. The state is written even if `change`
// altered nothing.
Status SimDesktop::update_state(const std::function<void(SimState&)>& change) {
  Session session(folder_, Form::Win32);
  if (auto s = session.open(); !s) return fail(s.error().detail);
  change(session.state());
  session.changed = true;
  if (auto s = session.save(); !s) return fail(s.error().detail);
  return {};
}

// There is nothing to set up, so this opens no Session and leaves no journal line.
CallStatus SimDesktop::CoInitializeEx() { return {}; }

CallResult<std::unique_ptr<DesktopWallpaper>> SimDesktop::CoCreateInstance() {
  using T = std::unique_ptr<DesktopWallpaper>;
  return sim_call<T>(folder_, "CoCreateInstance", Json::array(), Form::HResult,
                     [this](SimState& s, bool&) -> CallResult<T> {
                       if (auto f = injected(s, "CoCreateInstance", "")) return call_failed(*f);
                       // Making the object inside the lambda is fine because its constructor takes
                       // no lock. It gets its own copy of the folder and does not depend on this
                       // SimDesktop staying alive.
                       return T(std::make_unique<SimWallpaperObject>(folder_));
                     });
}

// Picks the monitor sharing the largest area with the rectangle. Areas of 600000 on the first
// monitor and 900000 on the second give index 1, so handle 2. A result of 0 stands for no monitor
// and for a failed call alike.
MonitorHandle SimDesktop::MonitorFromRect(const Rect& rect, std::uint32_t flags) {
  auto r = sim_call<MonitorHandle>(
      folder_, "MonitorFromRect", Json::array({rect_json(rect), flags}), Form::Bool,
      [&](SimState& s, bool&) -> CallResult<MonitorHandle> {
        std::size_t best = 0;
        std::int64_t best_area = 0;
        for (std::size_t i = 0; i < s.monitors.size(); ++i) {
          const std::int64_t area = overlap(rect, s.monitors[i].rect);
          // Strictly greater, so on a tie the monitor listed first in the state wins, and a
          // monitor with no overlap is never taken here.
          if (area > best_area) {
            best = i;
            best_area = area;
          }
        }
        if (best_area == 0) {
          // With no overlap the flag decides: kMonitorDefaultToNull gives no monitor, any other
          // flag gives the primary one, and the call fails if none is marked primary.
          if (flags == kMonitorDefaultToNull) return call_failed(kEFail);
          const auto primary = std::find_if(s.monitors.begin(), s.monitors.end(),
                                            [](const SimMonitor& m) { return m.primary; });
          if (primary == s.monitors.end()) return call_failed(kEFail);
          best = static_cast<std::size_t>(primary - s.monitors.begin());
        }
        if (injected(s, "MonitorFromRect", monitor_id(s.monitors[best])))
          return call_failed(kEFail);
        // Handles are the index plus one, because 0 has to mean no monitor. GetMonitorInfoW undoes
        // this, so a handle fits only as long as the order of monitors in the state stays the
        // same.
        return static_cast<MonitorHandle>(best + 1);
      });
  return r ? *r : 0;
}

std::optional<MonitorInfo> SimDesktop::GetMonitorInfoW(MonitorHandle monitor) {
  auto r = sim_call<MonitorInfo>(folder_, "GetMonitorInfoW", Json::array({monitor}), Form::Bool,
                                 [monitor](SimState& s, bool&) -> CallResult<MonitorInfo> {
                                   // With two monitors the handles 1 and 2 are valid. Zero must be
                                   // refused before the subtraction below, which would otherwise
                                   // index outside the vector.
                                   if (monitor == 0 || monitor > s.monitors.size())
                                     return call_failed(kEFail);
                                   const SimMonitor& m = s.monitors[monitor - 1];
                                   if (injected(s, "GetMonitorInfoW", monitor_id(m)))
                                     return call_failed(kEFail);
                                   return MonitorInfo{m.rect, m.work,
                                                      m.primary ? kMonitorInfoPrimary : 0u,
                                                      to_utf16(m.device_name)};
                                 });
  if (!r) return std::nullopt;
  return std::move(*r);
}

// Checks run in order: key, value, type, then size, so a value of the wrong type reports that even
// if the buffer is too small as well. Nothing is returned in part when the buffer is short.
CallResult<RegValue> SimDesktop::RegGetValueW(std::u16string_view subkey,
                                              std::u16string_view value_name,
                                              std::uint32_t type_flags,
                                              std::uint32_t buffer_bytes) {
  const std::string key_path = from_utf16(subkey);
  const std::string name = from_utf16(value_name);
  return sim_call<RegValue>(folder_, "RegGetValueW",
                            Json::array({key_path, name, type_flags, buffer_bytes}), Form::Win32,
                            [&](SimState& s, bool&) -> CallResult<RegValue> {
                              auto place = find_key(s, key_path);
                              if (!place.found) return call_failed(kErrorFileNotFound);
                              auto value = find_value(*place.key, name);
                              if (value == place.key->values.end())
                                return call_failed(kErrorFileNotFound);
                              const RegValue& v = value->second;
                              if (const auto* text = std::get_if<std::u16string>(&v)) {
                                // The flags are a mask of the types the caller accepts. For the
                                // size check below, a text of four units needs (4 + 1) * 2 = 10
                                // bytes, so a buffer of 8 gives kErrorMoreData.
                                if ((type_flags & kRrfRtRegSz) == 0)
                                  return call_failed(kErrorUnsupportedType);
                                // Sizes are UTF-16 bytes with the terminating NUL, as Windows
                                // counts them.
                                if ((text->size() + 1) * 2 > buffer_bytes)
                                  return call_failed(kErrorMoreData);
                              } else if (std::holds_alternative<std::uint32_t>(v)) {
                                if ((type_flags & kRrfRtRegDword) == 0)
                                  return call_failed(kErrorUnsupportedType);
                                if (buffer_bytes < 4) return call_failed(kErrorMoreData);
                              } else {
                                return call_failed(kErrorUnsupportedType);
                              }
                              return v;
                            });
}

CallStatus SimDesktop::RegSetKeyValueW(std::u16string_view subkey, std::u16string_view value_name,
                                       const RegValue& value) {
  const std::string key_path = from_utf16(subkey);
  const std::string name = from_utf16(value_name);
  return sim_call<void>(
      folder_, "RegSetKeyValueW", Json::array({key_path, name, reg_value_json(value)}), Form::Win32,
      [&](SimState& s, bool& changed) -> CallStatus {
        // Refusals are looked up before anything is touched, so a denied write does not leave a
        // new empty key behind. An entry without a value name denies every value of that key, but
        // not of keys below it.
        for (const auto& f : s.registry_write_failures) {
          if (ascii_iequals(f.key, key_path) && (!f.value || ascii_iequals(*f.value, name)))
            return call_failed(kErrorAccessDenied);
        }
        auto place = find_key(s, key_path);
        if (!place.found) {
          s.registry.push_back(SimRegKey{key_path, {}});
          // push_back may move the vector's storage and invalidate the iterator from find_key, so
          // it is taken afresh at the new last key.
          place.key = std::prev(s.registry.end());
        }
        auto it = find_value(*place.key, name);
        if (it == place.key->values.end()) {
          place.key->values.emplace_back(name, value);
        } else {
          // Only the data is replaced; the name keeps the spelling and case it was first stored
          // with.
          it->second = value;
        }
        changed = true;
        return {};
      });
}

CallStatus SimDesktop::RegDeleteKeyValueW(std::u16string_view subkey,
                                          std::u16string_view value_name) {
  const std::string key_path = from_utf16(subkey);
  const std::string name = from_utf16(value_name);
  return sim_call<void>(folder_, "RegDeleteKeyValueW", Json::array({key_path, name}), Form::Win32,
                        [&](SimState& s, bool& changed) -> CallStatus {
                          auto place = find_key(s, key_path);
                          if (!place.found) return call_failed(kErrorFileNotFound);
                          auto it = find_value(*place.key, name);
                          if (it == place.key->values.end()) return call_failed(kErrorFileNotFound);
                          // Removes the value alone. The key stays in the registry even when this
                          // was its last value.
                          place.key->values.erase(it);
                          changed = true;
                          return {};
                        });
}

CallStatus SimDesktop::RegDeleteTreeW(std::u16string_view subkey) {
  const std::string key_path = from_utf16(subkey);
  return sim_call<void>(
      folder_, "RegDeleteTreeW", Json::array({key_path}), Form::Win32,
      [&](SimState& s, bool& changed) -> CallStatus {
        const auto before = s.registry.size();
        // Removes the key and everything below it in one pass. The key itself need not be listed:
        // if only keys below it exist, they are removed and the call succeeds.
        std::erase_if(s.registry, [&](const SimRegKey& k) { return in_tree(k.path, key_path); });
        // An unchanged count means nothing matched, which is reported as not found, and `changed`
        // stays as it was.
        if (s.registry.size() == before) return call_failed(kErrorFileNotFound);
        changed = true;
        return {};
      });
}

// An empty optional means the call failed, which callers must keep apart from a false that says
// the screen saver is off.
std::optional<bool> SimDesktop::GetScreenSaveActive() {
  return spi_get(folder_, "SPI_GETSCREENSAVEACTIVE", &SimState::screen_saver_active);
}

bool SimDesktop::SetScreenSaveActive(bool active) {
  return spi_set(folder_, "SPI_SETSCREENSAVEACTIVE", &SimState::screen_saver_active, active);
}

std::optional<std::uint32_t> SimDesktop::GetScreenSaveTimeout() {
  return spi_get(folder_, "SPI_GETSCREENSAVETIMEOUT", &SimState::screen_saver_timeout);
}

bool SimDesktop::SetScreenSaveTimeout(std::uint32_t seconds) {
  return spi_set(folder_, "SPI_SETSCREENSAVETIMEOUT", &SimState::screen_saver_timeout, seconds);
}

// PowerShell is answered by the simulation, and any other program is really started. Only the two
// bare names are matched, in any case; a full path to the program goes to the real launcher.
Result<std::unique_ptr<ChildProcess>> SimDesktop::start_hidden(
    std::string_view program, const std::vector<std::string>& args) {
  Json journal_args = Json::array({program});
  for (const auto& a : args) journal_args.push_back(a);
  if (ascii_iequals(program, "powershell") || ascii_iequals(program, "powershell.exe")) {
    // The stand-in runs under the desktop's lock, so its file and its journal line agree.
    auto r = sim_call<int>(folder_, "CreateProcessW", std::move(journal_args), Form::Win32,
                           [&](SimState&, bool&) -> CallResult<int> {
                             // Runs with both locks held, so this work must not come back through
                             // a simulated call on this thread. Its int result also appears as
                             // "value" in the journal line.
                             return run_powershell_standin(args, desktop_folder());
                           });
    if (!r)
      return fail(r.error().detail.empty() ? "the simulated desktop is unusable"
                                           : r.error().detail);
    return finished_child(*r);
  }
  // The program is started before the journal call, so the desktop's locks are not held meanwhile.
  // The result of sim_call is dropped on purpose: trouble with the state or journal does not turn
  // a started child into a failure.
  auto child = SpawnLauncher().start_hidden(program, args);
  (void)sim_call<void>(folder_, "CreateProcessW", std::move(journal_args), Form::Win32,
                       [&](SimState&, bool&) -> CallStatus {
                         // Whatever kept the program from starting, the journal gets this one
                         // code; the launcher's own error goes back to the caller in `child`.
                         if (!child) return call_failed(kErrorFileNotFound, child.error().full());
                         return {};
                       });
  return child;
}

}  // namespace vt
