/*
 * Plays a scripted screen saver session with no real screen. The constructor takes the script from
 * the desktop's state; the caller then registers a window procedure, creates windows and runs the
 * message loop, which sends due input, timer and paint messages to that procedure until a quit
 * code is posted. Each painting ends in the picture writer. Windows, timers, cursor, keys and quit
 * code are shared under lock_, which is released before the procedure or the writer runs, since
 * the procedure may call back into the display.
 */
#include "platform/sim_saver_display.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "base/utf16.h"
#include "platform/sim_json.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Handles count up from here, so a handle minus this value is the window's place in windows_ and
// the number in its picture's name: 0x10002 is window 2. Handle 0 stays free to mean failure.
constexpr WindowHandle kFirstWindow = 0x10000;

// take_input treats "close" as what is left after its other tests, so a kind added here needs its
// own branch there or it will act as a close.
constexpr std::array<std::string_view, 7> kInputKinds = {
    "mouse_move", "key_down", "key_up", "sys_key_down", "button", "activate_other", "close"};

std::unexpected<Error> bad(const std::string& where, std::string_view what) {
  return failf("saver.{} {}", where, what);
}

// Reads an optional whole number from low to high, both included. The value for an absent member
// is returned without a range check, so a caller can pass one outside the range to recognise
// absence, as gone_at_ms does with -1. A fraction is refused, even 5.0.
Result<std::int64_t> whole(const Json& object, const char* name, const std::string& where,
                           std::int64_t low, std::int64_t high, std::int64_t absent) {
  if (!object.contains(name)) return absent;
  const Json& v = object.at(name);
  if (!v.is_number_integer()) return bad(where + "." + name, "must be a whole number");
  const auto n = v.get<std::int64_t>();
  if (n < low || n > high) return bad(where + "." + name, "is out of range");
  return n;
}

constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();

Result<Point> read_point(const Json& v, const std::string& where) {
  if (!v.is_object()) return bad(where, "must be an object with x and y");
  auto x = whole(v, "x", where, kI32Min, kI32Max, 0);
  if (!x) return std::unexpected(x.error());
  auto y = whole(v, "y", where, kI32Min, kI32Max, 0);
  if (!y) return std::unexpected(y.error());
  return Point{static_cast<std::int32_t>(*x), static_cast<std::int32_t>(*y)};
}

Result<SimSaverInput> read_input(const Json& v, const std::string& where) {
  if (!v.is_object() || !v.contains("kind") || !v.at("kind").is_string())
    return bad(where, "must be an object with a kind");
  SimSaverInput input;
  input.kind = v.at("kind").get<std::string>();
  if (std::find(kInputKinds.begin(), kInputKinds.end(), input.kind) == kInputKinds.end())
    return bad(where + ".kind", "is not a known input");
  auto at = whole(v, "at_ms", where, 0, kI32Max, 0);
  if (!at) return std::unexpected(at.error());
  input.at = milliseconds(*at);
  auto x = whole(v, "x", where, kI32Min, kI32Max, 0);
  if (!x) return std::unexpected(x.error());
  auto y = whole(v, "y", where, kI32Min, kI32Max, 0);
  if (!y) return std::unexpected(y.error());
  // take_input uses the key as an index into the 256 entries of keys_ without another check, so
  // the range must hold here.
  auto key = whole(v, "key", where, 0, 255, 0);
  if (!key) return std::unexpected(key.error());
  auto window = whole(v, "window", where, 0, kI32Max, 0);
  if (!window) return std::unexpected(window.error());
  input.x = static_cast<std::int32_t>(*x);
  input.y = static_cast<std::int32_t>(*y);
  input.key = static_cast<int>(*key);
  input.window = static_cast<std::size_t>(*window);
  if (v.contains("silent")) {
    if (!v.at("silent").is_boolean()) return bad(where + ".silent", "must be true or false");
    input.silent = v.at("silent").get<bool>();
  }
  return input;
}

}  // namespace

// The first wrong member ends the parse and no half-read script is returned. An absent member
// leaves its part of the script at the default.
Result<SimSaverScript> parse_sim_saver_script(std::string_view text) {
  Json root;
  try {
    root = Json::parse(text);
  } catch (const Json::parse_error&) {
    return fail("saver is not valid JSON");
  }
  if (!root.is_object()) return fail("saver must be an object");
  SimSaverScript script;
  if (root.contains("cursor")) {
    auto p = read_point(root.at("cursor"), "cursor");
    if (!p) return std::unexpected(p.error());
    script.cursor = *p;
  }
  if (root.contains("keys_down")) {
    const Json& keys = root.at("keys_down");
    if (!keys.is_array()) return bad("keys_down", "must be a list of virtual keys");
    for (const Json& k : keys) {
      if (!k.is_number_integer() || k.get<std::int64_t>() < 0 || k.get<std::int64_t>() > 255)
        return bad("keys_down", "must hold virtual keys 0 to 255");
      script.keys_down.push_back(k.get<int>());
    }
  }
  if (root.contains("parents")) {
    const Json& parents = root.at("parents");
    if (!parents.is_array()) return bad("parents", "must be a list");
    for (std::size_t i = 0; i < parents.size(); ++i) {
      const std::string where = fmt::format("parents[{}]", i);
      const Json& p = parents[i];
      if (!p.is_object()) return bad(where, "must be an object");
      auto handle = whole(p, "handle", where, 1, std::numeric_limits<std::int64_t>::max(), 0);
      auto width = whole(p, "width", where, 0, kI32Max, 0);
      auto height = whole(p, "height", where, 0, kI32Max, 0);
      auto gone = whole(p, "gone_at_ms", where, 0, kI32Max, -1);
      for (const auto* r : {&handle, &width, &height, &gone})
        if (!*r) return std::unexpected(r->error());
      // A given handle is at least 1, so 0 can only mean that the member was absent.
      if (*handle == 0) return bad(where + ".handle", "is missing");
      SimSaverParent parent{static_cast<WindowHandle>(*handle), static_cast<std::int32_t>(*width),
                            static_cast<std::int32_t>(*height), std::nullopt};
      // An absent gone_at_ms arrives as -1 and leaves gone_at empty, so the parent stays open. A 0
      // is a real time: closed from the start.
      if (*gone >= 0) parent.gone_at = milliseconds(*gone);
      script.parents.push_back(parent);
    }
  }
  if (root.contains("input")) {
    const Json& input = root.at("input");
    if (!input.is_array()) return bad("input", "must be a list");
    for (std::size_t i = 0; i < input.size(); ++i) {
      auto event = read_input(input[i], fmt::format("input[{}]", i));
      if (!event) return std::unexpected(event.error());
      script.input.push_back(std::move(*event));
    }
    // The message loop looks only at the next input, so the list must be in time order. The sort
    // is stable so that a key_down and a key_up both at 300 keep their order from the script.
    std::stable_sort(script.input.begin(), script.input.end(),
                     [](const SimSaverInput& a, const SimSaverInput& b) { return a.at < b.at; });
  }
  return script;
}

// The script is read once, so a later change of the "saver" member does not reach this display,
// while the monitor methods read the state again at each call.
SimSaverDisplay::SimSaverDisplay(SimDesktop& desktop, SaverPictureWriter writer)
    : desktop_(desktop), writer_(std::move(writer)) {
  auto state = desktop_.read_state();
  if (!state) {
    script_error_ = state.error();
  } else if (state->saver) {
    auto script = parse_sim_saver_script(*state->saver);
    if (script) {
      script_ = std::move(*script);
    } else {
      script_error_ = script.error();
    }
  }
  cursor_ = script_.cursor;
  for (int key : script_.keys_down) keys_[static_cast<std::size_t>(key)] = true;
}

fs::path SimSaverDisplay::picture_file(std::size_t window_number) const {
  return desktop_.folder() / "saver" / fmt::format("window-{}.png", window_number);
}

std::vector<MonitorHandle> SimSaverDisplay::EnumDisplayMonitors() {
  std::vector<MonitorHandle> handles;
  auto state = desktop_.read_state();
  if (!state) return handles;
  // The simulated desktop's monitor handles are the list positions counted from 1.
  for (std::size_t i = 0; i < state->monitors.size(); ++i) handles.push_back(i + 1);
  return handles;
}

std::optional<MonitorInfo> SimSaverDisplay::GetMonitorInfoW(MonitorHandle monitor) {
  return desktop_.GetMonitorInfoW(monitor);
}

// No value means that the state cannot be read or that no monitor has exactly this device name. A
// monitor without a device path gives an empty text instead, so the cases stay apart.
std::optional<std::u16string> SimSaverDisplay::EnumDisplayDevicesW(std::u16string_view device) {
  auto state = desktop_.read_state();
  if (!state) return std::nullopt;
  const std::string name = from_utf16(device);
  for (const auto& m : state->monitors) {
    if (m.device_name == name) return to_utf16(m.device_path.value_or(""));
  }
  return std::nullopt;
}

// Measures the first monitor marked primary: a rect from 0 to 1920 gives a width of 1920. Another
// index, an unreadable state or no primary monitor gives 0.
std::int32_t SimSaverDisplay::GetSystemMetrics(int index) {
  auto state = desktop_.read_state();
  if (!state || (index != kSmCxScreen && index != kSmCyScreen)) return 0;
  for (const auto& m : state->monitors) {
    if (!m.primary) continue;
    return index == kSmCxScreen ? m.rect.right - m.rect.left : m.rect.bottom - m.rect.top;
  }
  return 0;
}

// One procedure serves all windows: the class name is ignored and a later registration replaces
// the earlier one.
bool SimSaverDisplay::RegisterClassW(std::u16string_view, SaverWindowProc proc) {
  std::lock_guard guard(lock_);
  proc_ = std::move(proc);
  return true;
}

// Returns 0 when no procedure is registered yet or the rect has no area. The new window starts
// invalid, so the loop paints it unless UpdateWindow does so first.
WindowHandle SimSaverDisplay::CreateWindowExW(std::uint32_t, std::u16string_view,
                                              std::u16string_view, std::uint32_t, const Rect& rect,
                                              WindowHandle parent) {
  std::lock_guard guard(lock_);
  if (!proc_) return 0;
  if (rect.right <= rect.left || rect.bottom <= rect.top) return 0;
  // Nothing is removed from windows_, so its size yields an unused offset each time and a window's
  // place in the list keeps matching its handle.
  const WindowHandle handle = kFirstWindow + windows_.size();
  windows_.push_back(Window{handle, rect, parent, true});
  return handle;
}

// The pointer leads into windows_, whose elements may move when a window is created, so it must
// not be used after lock_ is released.
const SimSaverDisplay::Window* SimSaverDisplay::find_window(WindowHandle handle) const {
  for (const auto& w : windows_)
    if (w.handle == handle) return &w;
  return nullptr;
}

// The display's own windows last as long as the display. A scripted parent with a gone_at_ms of
// 3000 is still a window after 2999 ms and no longer one at 3000.
bool SimSaverDisplay::IsWindow(WindowHandle window) {
  std::lock_guard guard(lock_);
  if (find_window(window) != nullptr) return true;
  const auto elapsed = SteadyClock::now() - start_;
  return std::any_of(script_.parents.begin(), script_.parents.end(), [&](const auto& p) {
    return p.handle == window && (!p.gone_at || elapsed < *p.gone_at);
  });
}

std::optional<Rect> SimSaverDisplay::GetClientRect(WindowHandle window) {
  std::lock_guard guard(lock_);
  if (const Window* w = find_window(window))
    return Rect{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  for (const auto& p : script_.parents)
    if (p.handle == window) return Rect{0, 0, p.width, p.height};
  return std::nullopt;
}

void SimSaverDisplay::SetForegroundWindow(WindowHandle) {}

// Paints at once on the caller's thread. The flag is cleared before the message goes out, so the
// loop does not repeat this painting, while an InvalidateRect made during it is kept for the next
// one.
void SimSaverDisplay::UpdateWindow(WindowHandle window) {
  {
    std::lock_guard guard(lock_);
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [&](const Window& w) { return w.handle == window; });
    if (it == windows_.end() || !it->invalid) return;
    it->invalid = false;
  }
  dispatch(WindowMessage{window, WindowMessageKind::Paint, 0, {}});
}

// Only marks the window, so several calls before the loop gets to it lead to one painting. The
// notify wakes a loop sleeping in another thread.
void SimSaverDisplay::InvalidateRect(WindowHandle window) {
  std::lock_guard guard(lock_);
  for (auto& w : windows_)
    if (w.handle == window) w.invalid = true;
  wake_.notify_all();
}

// A timer with the same window and id is replaced and its period starts anew. A period of 0
// becomes 1 ms; otherwise the timer would be due at each pass and the loop would never reach
// painting.
void SimSaverDisplay::SetTimer(WindowHandle window, std::uint32_t id, std::uint32_t ms) {
  std::lock_guard guard(lock_);
  const milliseconds every(std::max<std::uint32_t>(ms, 1));
  std::erase_if(timers_, [&](const Timer& t) { return t.window == window && t.id == id; });
  timers_.push_back(Timer{window, id, every, SteadyClock::now() + every});
  wake_.notify_all();
}

Point SimSaverDisplay::GetCursorPos() {
  std::lock_guard guard(lock_);
  return cursor_;
}

void SimSaverDisplay::ShowCursor(bool) {}
void SimSaverDisplay::SetCursor() {}

bool SimSaverDisplay::GetAsyncKeyState(int virtual_key) {
  if (virtual_key < 0 || virtual_key > 255) return false;
  std::lock_guard guard(lock_);
  return keys_[static_cast<std::size_t>(virtual_key)];
}

// Copies the window's number and size under the lock, then writes without it so that file work
// does not hold up other threads. With no picture, or one without area, the window is written as
// black.
void SimSaverDisplay::paint(WindowHandle window, const SaverPicture* picture) {
  std::size_t number = 0;
  Rect client;
  {
    std::lock_guard guard(lock_);
    const Window* w = find_window(window);
    if (w == nullptr) return;
    number = static_cast<std::size_t>(w->handle - kFirstWindow);
    client = Rect{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  }
  const auto width = static_cast<std::uint32_t>(client.right);
  const auto height = static_cast<std::uint32_t>(client.bottom);
  if (picture != nullptr && picture->width > 0 && picture->height > 0) {
    writer_(picture_file(number), *picture, width, height);
    return;
  }
  SaverPicture black{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  // The zeroed buffer is black but transparent; the fourth byte of each pixel, at 3, 7, 11 and so
  // on, is its alpha and makes it opaque.
  for (std::size_t i = 3; i < black.bgra.size(); i += 4) black.bgra[i] = 255;
  writer_(picture_file(number), black, width, height);
}

void SimSaverDisplay::PostQuitMessage(int code) {
  std::lock_guard guard(lock_);
  // The first code posted is the one the loop returns; later ones are dropped.
  if (!quit_) quit_ = code;
  wake_.notify_all();
}

std::vector<WindowMessage> SimSaverDisplay::take_input(const SimSaverInput& input) {
  // An input for a window not yet made is dropped before it can change the cursor or a key. The
  // loop has already moved past it, so it is not tried again.
  const WindowHandle window = input.window < windows_.size() ? windows_[input.window].handle : 0;
  if (window == 0) return {};
  auto message = [&](WindowMessageKind kind, std::uint32_t value = 0) {
    return std::vector<WindowMessage>{WindowMessage{window, kind, value, cursor_}};
  };
  const auto key = static_cast<std::size_t>(input.key);
  if (input.kind == "mouse_move") {
    cursor_ = Point{input.x, input.y};
    // Windows asks the window for its cursor before telling it of the move.
    auto messages = message(WindowMessageKind::SetCursor);
    messages.push_back(WindowMessage{window, WindowMessageKind::MouseMove, 0, cursor_});
    return messages;
  }
  if (input.kind == "key_down" || input.kind == "sys_key_down") {
    // The key changes before the test for silent, so GetAsyncKeyState sees it held even when no
    // message is sent.
    keys_[key] = true;
    if (input.silent) return {};
    return message(
        input.kind == "key_down" ? WindowMessageKind::KeyDown : WindowMessageKind::SysKeyDown,
        static_cast<std::uint32_t>(input.key));
  }
  if (input.kind == "key_up") {
    keys_[key] = false;
    return {};
  }
  if (input.kind == "button") return message(WindowMessageKind::ButtonDown);
  if (input.kind == "activate_other") return message(WindowMessageKind::ActivateApp, 0);
  return message(WindowMessageKind::Close);
}

// The procedure is copied and run without lock_, because it may call SetTimer, InvalidateRect and
// other methods that take the lock, and one thread cannot lock a std::mutex twice.
void SimSaverDisplay::dispatch(const WindowMessage& message) {
  SaverWindowProc proc;
  {
    std::lock_guard guard(lock_);
    proc = proc_;
  }
  if (proc) (void)proc(message);
}

// Each pass does one thing: quit first, then a due input, then a due timer, then an invalid
// window, so painting waits until nothing else is due. With none of these it sleeps until the
// nearest input or timer: given an input at 300 ms and a timer at 250 ms, until 250. After a wake,
// for whatever reason, the next pass checks everything again.
int SimSaverDisplay::run_message_loop() {
  std::unique_lock guard(lock_);
  for (;;) {
    if (quit_) return *quit_;
    const auto now = SteadyClock::now();
    std::vector<WindowMessage> messages;
    if (next_input_ < script_.input.size() && start_ + script_.input[next_input_].at <= now) {
      messages = take_input(script_.input[next_input_++]);
    } else if (auto t = std::find_if(timers_.begin(), timers_.end(),
                                     [&](const Timer& timer) { return timer.due <= now; });
               t != timers_.end()) {
      t->due = now + t->every;  // a late timer fires once, not once per missed period
      messages.push_back(WindowMessage{t->window, WindowMessageKind::Timer, t->id, {}});
    } else if (auto w = std::find_if(windows_.begin(), windows_.end(),
                                     [](const Window& window) { return window.invalid; });
               w != windows_.end()) {
      w->invalid = false;
      messages.push_back(WindowMessage{w->handle, WindowMessageKind::Paint, 0, {}});
    } else {
      std::optional<SteadyClock::time_point> until;
      if (next_input_ < script_.input.size()) until = start_ + script_.input[next_input_].at;
      for (const auto& timer : timers_) until = until ? std::min(*until, timer.due) : timer.due;
      if (until) {
        wake_.wait_until(guard, *until);
      } else {
        wake_.wait(guard);
      }
      continue;
    }
    guard.unlock();
    for (const auto& m : messages) {
      dispatch(m);
      std::lock_guard check(lock_);
      // A mouse_move makes two messages; if handling the first one posts a quit, the second is not
      // sent.
      if (quit_) break;
    }
    guard.lock();
  }
}

}  // namespace vt
