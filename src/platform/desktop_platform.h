// The set of Windows facilities one process uses, chosen once per process.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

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
// local folder given then, and logged once; later calls give the same ones whatever they pass.
// VT_SIM_DESKTOP set: the simulated desktop in that folder. Else an X11 display that answers
// (DISPLAY): its monitors and wallpaper, with the registry, the screen-saver values and the
// shortcut stand-in still simulated in the local folder. Else the simulated desktop in the
// local folder.
DesktopPlatform& desktop_platform(const std::filesystem::path& local_dir);

// The X11 display the process's desktop is on; none when it is simulated. Chooses the desktop
// like desktop_platform when that has not happened yet.
std::optional<std::string> desktop_x11_display(const std::filesystem::path& local_dir);

class MessageWindow;
// On the X11 desktop, delivers to the window what Windows tells the application's top-level
// window: display and work-area changes from the display, resume and unlock from logind. For
// as long as the process lives; what cannot be watched is logged and left out. The simulated
// desktop has no such notices.
void start_desktop_notices(MessageWindow& window);

}  // namespace vt
