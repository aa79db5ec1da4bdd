// The screen saver's display on the simulated desktop. There is no screen: the monitors are
// those of "desktop.json", a window is a record, and every painting of a window is written as
// "saver/window-{n}.png" in the desktop's folder (n counting the windows from 0 in the order
// they were made). The session is scripted by the "saver" member of "desktop.json":
//
//   "saver": {
//     "cursor": {"x": 0, "y": 0},           where the cursor stands at the start
//     "keys_down": [16],                   virtual keys held at the start
//     "parents": [{"handle": 1234, "width": 152, "height": 112, "gone_at_ms": 3000}],
//     "input": [{"at_ms": 300, "kind": "mouse_move", "x": 9, "y": 0}, ...]
//   }
//
// "parents" are the windows a preview can be drawn into ("gone_at_ms": when it closes). Input
// kinds: "mouse_move" (x, y in screen coordinates), "key_down" and "key_up" ("key"; with
// "silent": true the key changes state without a message, as when another program has the
// focus), "sys_key_down" ("key"), "button" ("button": left, right, middle, x), "activate_other"
// and "close"; each goes at its "at_ms" after the display was made to window "window" (0 when
// absent), delivered by the message loop's timer.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "base/error.h"
#include "platform/saver_display.h"
#include "platform/sim_desktop.h"

namespace vt {

// Writes `picture` stretched to width x height as a PNG file.
using SaverPictureWriter =
    std::function<void(const std::filesystem::path& file, const SaverPicture& picture,
                       std::uint32_t width, std::uint32_t height)>;

struct SimSaverInput {
  std::chrono::milliseconds at{0};
  std::string kind;
  std::int32_t x = 0;
  std::int32_t y = 0;
  int key = 0;
  bool silent = false;
  std::size_t window = 0;
};

struct SimSaverParent {
  WindowHandle handle = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::optional<std::chrono::milliseconds> gone_at;
};

struct SimSaverScript {
  Point cursor;
  std::vector<int> keys_down;
  std::vector<SimSaverParent> parents;
  std::vector<SimSaverInput> input;  // in time order
};

// Reads the "saver" member's JSON text; the error names the member that is wrong.
Result<SimSaverScript> parse_sim_saver_script(std::string_view text);

class SimSaverDisplay final : public SaverDisplay {
 public:
  // The script is read from the desktop's state now; a state that does not read, or a script
  // that does not, gives an empty script (the error is kept for `script_error`).
  SimSaverDisplay(SimDesktop& desktop, SaverPictureWriter writer);

  const std::optional<Error>& script_error() const { return script_error_; }
  // Whether the script gives the saver any input at all (a key, the mouse, a close).
  bool has_scripted_input() const { return !script_.input.empty(); }
  std::filesystem::path picture_file(std::size_t window_number) const;

  std::vector<MonitorHandle> EnumDisplayMonitors() override;
  std::optional<MonitorInfo> GetMonitorInfoW(MonitorHandle monitor) override;
  std::optional<std::u16string> EnumDisplayDevicesW(std::u16string_view device) override;
  std::int32_t GetSystemMetrics(int index) override;
  bool RegisterClassW(std::u16string_view class_name, SaverWindowProc proc) override;
  WindowHandle CreateWindowExW(std::uint32_t ex_style, std::u16string_view class_name,
                               std::u16string_view title, std::uint32_t style, const Rect& rect,
                               WindowHandle parent) override;
  bool IsWindow(WindowHandle window) override;
  std::optional<Rect> GetClientRect(WindowHandle window) override;
  void SetForegroundWindow(WindowHandle window) override;
  void UpdateWindow(WindowHandle window) override;
  void InvalidateRect(WindowHandle window) override;
  void SetTimer(WindowHandle window, std::uint32_t id, std::uint32_t ms) override;
  Point GetCursorPos() override;
  void ShowCursor(bool show) override;
  void SetCursor() override;
  bool GetAsyncKeyState(int virtual_key) override;
  void paint(WindowHandle window, const SaverPicture* picture) override;
  void PostQuitMessage(int code) override;
  int run_message_loop() override;

 private:
  using SteadyClock = std::chrono::steady_clock;
  struct Window {
    WindowHandle handle = 0;
    Rect rect;
    WindowHandle parent = 0;
    bool invalid = true;  // a new visible window needs its first painting
  };
  struct Timer {
    WindowHandle window = 0;
    std::uint32_t id = 0;
    std::chrono::milliseconds every{0};
    SteadyClock::time_point due;
  };

  const Window* find_window(WindowHandle handle) const;  // under lock_
  // The messages of one input event, the state it changes already changed; under lock_.
  std::vector<WindowMessage> take_input(const SimSaverInput& input);
  void dispatch(const WindowMessage& message);

  SimDesktop& desktop_;
  SaverPictureWriter writer_;
  SimSaverScript script_;
  std::optional<Error> script_error_;
  const SteadyClock::time_point start_ = SteadyClock::now();

  mutable std::mutex lock_;
  std::condition_variable wake_;
  SaverWindowProc proc_;
  std::vector<Window> windows_;
  std::vector<Timer> timers_;
  std::size_t next_input_ = 0;
  Point cursor_;
  std::array<bool, 256> keys_{};
  std::optional<int> quit_;
};

}  // namespace vt
