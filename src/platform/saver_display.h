// The display side of the screen saver: the monitors, the saver's windows with their messages,
// timers and painting, the cursor and the keyboard's state. Its operations mirror the Windows
// calls the saver makes; the window procedure is the caller's, called from the message loop.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop_wallpaper.h"

namespace vt {

using WindowHandle = std::uint64_t;  // an HWND; 0 is none

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;

  friend bool operator==(const Point&, const Point&) = default;
};

inline constexpr int kSmCxScreen = 0;  // SM_CXSCREEN
inline constexpr int kSmCyScreen = 1;  // SM_CYSCREEN

inline constexpr std::uint32_t kWsExToolWindow = 0x00000080;
inline constexpr std::uint32_t kWsExTopmost = 0x00000008;
inline constexpr std::uint32_t kWsPopup = 0x80000000;
inline constexpr std::uint32_t kWsChild = 0x40000000;
inline constexpr std::uint32_t kWsVisible = 0x10000000;

inline constexpr std::uint32_t kScScreenSave = 0xF140;  // SC_SCREENSAVE

// The messages the saver's window procedure tells apart; the rest go to the default handling.
enum class WindowMessageKind : std::uint8_t {
  Paint,
  EraseBackground,
  Timer,        // value: the timer id
  Close,        // WM_CLOSE
  Destroy,      // WM_DESTROY
  KeyDown,      // value: the virtual key
  SysKeyDown,   // value: the virtual key
  ButtonDown,   // left, right, middle or extra button
  ActivateApp,  // value: 1 when this program is activated, 0 when another one is
  MouseMove,    // point: the cursor in screen coordinates
  SetCursor,
  SysCommand,  // value: the command, as SC_SCREENSAVE
};

struct WindowMessage {
  WindowHandle window = 0;
  WindowMessageKind kind = WindowMessageKind::Paint;
  std::uint32_t value = 0;
  Point point;
};

// Handled by the procedure, or passed on to DefWindowProcW.
enum class MessageAnswer : std::uint8_t { Handled, Default };

// A device-independent bitmap as the saver paints it: top-down rows of BGRA pixels.
struct SaverPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bgra;  // width * height * 4 bytes
};

using SaverWindowProc = std::function<MessageAnswer(const WindowMessage&)>;

class SaverDisplay {
 public:
  virtual ~SaverDisplay() = default;

  // EnumDisplayMonitors over the whole desktop: every monitor's handle in the system's order.
  virtual std::vector<MonitorHandle> EnumDisplayMonitors() = 0;
  // GetMonitorInfoW with MONITORINFOEXW; none when it fails.
  virtual std::optional<MonitorInfo> GetMonitorInfoW(MonitorHandle monitor) = 0;
  // EnumDisplayDevicesW on a device name with EDD_GET_DEVICE_INTERFACE_NAME: the DeviceID;
  // none when the call fails.
  virtual std::optional<std::u16string> EnumDisplayDevicesW(std::u16string_view device) = 0;
  virtual std::int32_t GetSystemMetrics(int index) = 0;

  // Registers the window class whose windows get `proc`; false when it fails.
  virtual bool RegisterClassW(std::u16string_view class_name, SaverWindowProc proc) = 0;
  // 0 when the window cannot be made. `rect` is in screen coordinates for a top-level window,
  // in the parent's client coordinates for a child.
  virtual WindowHandle CreateWindowExW(std::uint32_t ex_style, std::u16string_view class_name,
                                       std::u16string_view title, std::uint32_t style,
                                       const Rect& rect, WindowHandle parent) = 0;
  virtual bool IsWindow(WindowHandle window) = 0;
  virtual std::optional<Rect> GetClientRect(WindowHandle window) = 0;
  virtual void SetForegroundWindow(WindowHandle window) = 0;
  virtual void UpdateWindow(WindowHandle window) = 0;
  // May be called from any thread.
  virtual void InvalidateRect(WindowHandle window) = 0;
  // Repeats every `ms` milliseconds; a timer whose message is still waiting does not add another.
  virtual void SetTimer(WindowHandle window, std::uint32_t id, std::uint32_t ms) = 0;

  virtual Point GetCursorPos() = 0;
  virtual void ShowCursor(bool show) = 0;
  virtual void SetCursor() = 0;  // SetCursor(NULL): no cursor over the window
  // Whether GetAsyncKeyState reports the virtual key as down.
  virtual bool GetAsyncKeyState(int virtual_key) = 0;

  // While answering Paint: the picture stretched over the whole client area (HALFTONE), or the
  // black stock brush when there is none.
  virtual void paint(WindowHandle window, const SaverPicture* picture) = 0;

  virtual void PostQuitMessage(int code) = 0;
  // GetMessageW / DispatchMessageW until the quit message; its code.
  virtual int run_message_loop() = 0;
};

}  // namespace vt
