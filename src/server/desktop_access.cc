/*
 * Fills an AppAccess with functions that work on this process's desktop. Each of the three calls
 * sets its own members and leaves the others alone, so their order is free. The lambdas capture
 * nothing and ask for what they need at each call, so they do not depend on the AppAccess they
 * were stored in.
 */
#include "server/desktop_access.h"

#include "desktop/shell_entries.h"
#include "desktop/wallpaper_policy.h"
#include "desktop/wallpaper_system.h"
#include "model/app_log.h"
#include "model/folders.h"
#include "screensaver/saver_config.h"
#include "screensaver/saver_test_run.h"
#include "server/shortcut_jobs.h"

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

void add_screen_saver(AppAccess& access) {
  // The record belongs to the caller and is passed on by reference; the system object lasts for
  // this call only.
  access.sync_screen_saver = [](std::optional<ScreenSaverOriginal>& record, const Settings& before,
                                const Settings& now) {
    DesktopPlatform& platform = process_desktop_platform();
    RegistryScreenSaverSystem system(platform.registry, platform.screen_saver);
    return sync_screen_saver(system, record, before, now, saver_exe_value());
  };
  // The target comes first here but second in the function above: return_to, leaving against
  // before, now. Both are Settings, so a swap would still compile.
  access.undo_screen_saver = [](std::optional<ScreenSaverOriginal>& record,
                                std::optional<ScreenSaverOriginal> saved, bool windows_changed,
                                const Settings& return_to, const Settings& leaving) {
    DesktopPlatform& platform = process_desktop_platform();
    RegistryScreenSaverSystem system(platform.registry, platform.screen_saver);
    return apply_saver_settings_change(system, record, std::move(saved), windows_changed, return_to,
                                       leaving, saver_exe_value());
  };
  access.saver_policy_reason = [] {
    return saver_policy_reason(process_desktop_platform().registry);
  };
  access.start_saver_test = [] { return start_saver_test(); };
}

void add_shell_entries(AppAccess& access) {
  access.set_launch_at_login = [](bool on) {
    set_launch_at_login(process_desktop_platform().registry, exe_path_text(), on);
  };
  access.set_desktop_menu = [](bool on) {
    set_desktop_menu(process_desktop_platform().registry, exe_path_text(), on);
  };
  // The requester is made once, here, and what it gives back is called for each request. The first
  // lambda does the shortcut's work, the second takes log lines.
  access.request_desktop_shortcut = ShortcutJobs::requester(
      [](bool on) {
        set_desktop_shortcut(process_desktop_platform().processes, exe_path_text(), on);
      },
      [](std::string_view line) { append_log(line); });
}

}  // namespace vt
