// The desktop's facts for the settings server, from this process's desktop: the monitors
// through the desktop wallpaper interface and the wallpaper policy from the registry.
#pragma once

#include "server/app_access.h"

namespace vt {

void add_desktop_facts(AppAccess& access);

}  // namespace vt
