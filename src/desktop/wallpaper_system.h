// The narrow way to the desktop's wallpapers: list the monitors, read and set each monitor's
// picture, find the system's converted copy of a picture, read and set the wallpaper position.
// Callers take a WallpaperSystem; the program's one implementation works through the desktop
// wallpaper object and keeps nothing between calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "desktop/desktop_monitor.h"
#include "platform/desktop_platform.h"

namespace vt {

// DESKTOP_WALLPAPER_POSITION; the program sets only Fill.
enum WallpaperPosition : std::int32_t {
  kPositionCenter = 0,
  kPositionTile = 1,
  kPositionStretch = 2,
  kPositionFit = 3,
  kPositionFill = 4,
  kPositionSpan = 5,
};

class WallpaperSystem {
 public:
  virtual ~WallpaperSystem() = default;

  virtual Result<std::vector<DesktopMonitor>> list_monitors() = 0;
  // The empty text when the monitor has no picture.
  virtual Result<std::string> get_monitor_wallpaper(std::string_view monitor_id) = 0;
  virtual Status set_monitor_wallpaper(std::string_view monitor_id, std::string_view path) = 0;
  virtual std::optional<std::filesystem::path> transcoded_wallpaper_path(std::uint64_t index) = 0;
  // Absent when it cannot be read.
  virtual std::optional<std::int32_t> get_wallpaper_position() = 0;
  virtual Status set_wallpaper_position(std::int32_t position) = 0;
};

// This process's desktop facilities, chosen at the first call (the simulated desktop of
// VT_SIM_DESKTOP, else the one in the local folder).
DesktopPlatform& process_desktop_platform();

// The monitors as the desktop wallpaper object and the monitor information report them.
Result<std::vector<DesktopMonitor>> list_monitors(const DesktopPlatform& platform);

class ClassicWallpaperSystem final : public WallpaperSystem {
 public:
  explicit ClassicWallpaperSystem(const DesktopPlatform& platform) : platform_(platform) {}

  Result<std::vector<DesktopMonitor>> list_monitors() override;
  Result<std::string> get_monitor_wallpaper(std::string_view monitor_id) override;
  Status set_monitor_wallpaper(std::string_view monitor_id, std::string_view path) override;
  std::optional<std::filesystem::path> transcoded_wallpaper_path(std::uint64_t index) override;
  std::optional<std::int32_t> get_wallpaper_position() override;
  Status set_wallpaper_position(std::int32_t position) override;

 private:
  DesktopPlatform platform_;
};

}  // namespace vt
