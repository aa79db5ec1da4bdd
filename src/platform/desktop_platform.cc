#include "platform/desktop_platform.h"

#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/sim_desktop.h"

namespace vt {

DesktopPlatform platform_of(SimDesktop& sim) { return DesktopPlatform{sim, sim, sim, sim, sim}; }

std::filesystem::path sim_desktop_folder(const std::filesystem::path& local_dir) {
  const char* sim = std::getenv("VT_SIM_DESKTOP");
  if (sim != nullptr && *sim != '\0') return sim;
  return local_dir / "sim-desktop";
}

DesktopPlatform& desktop_platform(const std::filesystem::path& local_dir) {
  // Built once and never replaced; the objects hold no state beyond their folder.
  static std::once_flag once;
  static SimDesktop* sim = nullptr;
  static DesktopPlatform* platform = nullptr;
  std::call_once(once, [&] {
    sim = new SimDesktop(sim_desktop_folder(local_dir));
    platform = new DesktopPlatform(platform_of(*sim));
  });
  return *platform;
}

}  // namespace vt
