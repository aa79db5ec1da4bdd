// The desktop of an X11 display: monitors from RandR, the work area from the window manager,
// and one root pixmap that shows every monitor's picture, published the way X11 desktops and
// compositors look for it (_XROOTPMAP_ID, ESETROOT_PMAP_ID). Which picture each monitor shows
// is kept in a property of the root window, so every process on the display reads the same
// state. On a GNOME session the same picture also goes to GNOME's background settings, since
// GNOME draws its own background over the root window.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_wallpaper.h"

namespace vt {

// The root window's property that holds each monitor's picture path (a JSON object, UTF-8).
inline constexpr const char* kWallpapersProperty = "_VISTANE_WALLPAPERS";

struct XMonitor {
  std::string name;  // the RandR monitor's name, e.g. "DP-1"
  Rect rect;         // in root coordinates
  bool primary = false;
};

class X11Desktop final : public DesktopWallpaperClass, public MonitorInfoApi {
 public:
  // None when DISPLAY names no display that answers. `local_dir` takes GNOME's copy of the
  // picture.
  static std::unique_ptr<X11Desktop> open(std::filesystem::path local_dir);

  const std::string& display_name() const { return display_name_; }

  // Nothing to set up: every object opens a connection of its own.
  CallStatus CoInitializeEx() override { return {}; }
  CallResult<std::unique_ptr<DesktopWallpaper>> CoCreateInstance() override;

  // The monitor that shares the most with the rectangle; 0 when none meets it.
  MonitorHandle MonitorFromRect(const Rect& rect, std::uint32_t flags) override;
  // The work area is the window manager's _NET_WORKAREA within the monitor (the whole monitor
  // without one).
  std::optional<MonitorInfo> GetMonitorInfoW(MonitorHandle monitor) override;

 private:
  X11Desktop(std::string display_name, std::filesystem::path local_dir)
      : display_name_(std::move(display_name)), local_dir_(std::move(local_dir)) {}

  std::string display_name_;
  std::filesystem::path local_dir_;
};

// True when XDG_CURRENT_DESKTOP names GNOME among its entries.
bool is_gnome_session();

}  // namespace vt
