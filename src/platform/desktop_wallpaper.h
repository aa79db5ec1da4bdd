// The Windows desktop wallpaper object and the monitor information calls, as small interfaces
// whose operations mirror the Windows calls and their results. Texts are UTF-16, as Windows
// takes and gives them; a null text from Windows is an empty optional.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/call_result.h"

namespace vt {

// A Windows RECT: right and bottom are one past the last pixel.
struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  friend bool operator==(const Rect&, const Rect&) = default;
};

// One created desktop wallpaper object; destroying it is its Release.
class DesktopWallpaper {
 public:
  virtual ~DesktopWallpaper() = default;

  virtual CallResult<std::uint32_t> GetMonitorDevicePathCount() = 0;
  virtual CallResult<std::optional<std::u16string>> GetMonitorDevicePathAt(std::uint32_t index) = 0;
  virtual CallResult<Rect> GetMonitorRECT(std::u16string_view monitor_id) = 0;
  virtual CallResult<std::optional<std::u16string>> GetWallpaper(
      std::u16string_view monitor_id) = 0;
  virtual CallStatus SetWallpaper(std::u16string_view monitor_id, std::u16string_view path) = 0;
  virtual CallResult<std::int32_t> GetPosition() = 0;
  virtual CallStatus SetPosition(std::int32_t position) = 0;
};

// The COM side: apartment set-up and creation of the wallpaper object.
class DesktopWallpaperClass {
 public:
  virtual ~DesktopWallpaperClass() = default;

  // Single-threaded apartment on the calling thread; never uninitialised.
  virtual CallStatus CoInitializeEx() = 0;
  virtual CallResult<std::unique_ptr<DesktopWallpaper>> CoCreateInstance() = 0;
};

// An HMONITOR; 0 is the null handle.
using MonitorHandle = std::uintptr_t;

inline constexpr std::uint32_t kMonitorDefaultToNull = 0;
inline constexpr std::uint32_t kMonitorInfoPrimary = 1;  // MONITORINFOF_PRIMARY

// MONITORINFOEXW.
struct MonitorInfo {
  Rect monitor;
  Rect work;
  std::uint32_t flags = 0;
  std::u16string device;  // szDevice
};

class MonitorInfoApi {
 public:
  virtual ~MonitorInfoApi() = default;

  // 0 when no monitor meets the rectangle (with kMonitorDefaultToNull).
  virtual MonitorHandle MonitorFromRect(const Rect& rect, std::uint32_t flags) = 0;
  // None when the call returns FALSE.
  virtual std::optional<MonitorInfo> GetMonitorInfoW(MonitorHandle monitor) = 0;
};

}  // namespace vt
