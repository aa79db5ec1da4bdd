#include "server/desktop_access.h"

#include "desktop/wallpaper_policy.h"
#include "desktop/wallpaper_system.h"

namespace vt {

void add_desktop_facts(AppAccess& access) {
  // Every call makes and drops its own wallpaper object, as every desktop operation does.
  access.list_monitors = [] {
    return ClassicWallpaperSystem(process_desktop_platform()).list_monitors();
  };
  access.wallpaper_policy_lock = [] {
    return wallpaper_policy_lock(process_desktop_platform().registry);
  };
}

}  // namespace vt
