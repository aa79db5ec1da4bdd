// The set of Windows facilities one process uses, chosen once per process.
#pragma once

#include <filesystem>

#include "platform/desktop_wallpaper.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/system_parameters.h"

namespace vt {

struct DesktopPlatform {
  DesktopWallpaperClass& wallpaper;
  MonitorInfoApi& monitors;
  Registry& registry;
  ScreenSaverParameters& screen_saver;
  ProcessLauncher& processes;
};

class SimDesktop;
DesktopPlatform platform_of(SimDesktop& sim);

// The simulated desktop's folder: VT_SIM_DESKTOP when set and not empty, else "sim-desktop"
// in the given local folder.
std::filesystem::path sim_desktop_folder(const std::filesystem::path& local_dir);

// The facilities of this process, chosen at the first call from the environment and the
// local folder given then; later calls give the same ones whatever they pass.
DesktopPlatform& desktop_platform(const std::filesystem::path& local_dir);

}  // namespace vt
