// The desktop's facts for the settings server, from this process's desktop: the monitors
// through the desktop wallpaper interface and the wallpaper policy from the registry.
#pragma once

#include "server/app_access.h"

namespace vt {

void add_desktop_facts(AppAccess& access);

// The screen saver's values of this process's desktop, made to follow the settings, and its
// policy.
void add_screen_saver(AppAccess& access);

// The shell entries of this process's desktop for the program file: launch at login and the
// desktop menu at once, the desktop shortcut on a thread of its own.
void add_shell_entries(AppAccess& access);

}  // namespace vt
