// What the settings server uses of the running application: copies of the shared records,
// the worker's status and commands, and the desktop's facts. The routes and the state reply
// work through it, so they run the same over the shared application state and in tests. A
// member left empty is a part that is not in this build.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "desktop/desktop_monitor.h"
#include "model/json_reader.h"
#include "model/settings.h"
#include "model/store.h"
#include "render/text/font_context.h"

namespace vt {

// The worker commands the routes send, with the worker's own numbers.
enum class WorkerRequest : std::uint8_t { Next = 0, Prev = 1, Refresh = 2, Restore = 4 };

struct AppAccess {
  // A deep copy of the shared Settings, taken under its lock.
  std::function<Settings()> copy_settings;
  // A deep copy of the shared Store, taken under its lock.
  std::function<Store()> copy_store;
  // The worker's status line, read under its lock.
  std::function<std::string()> status;
  // Queues a command for the worker; never waits for it.
  std::function<void(WorkerRequest)> send_worker_command;
  // The desktop's monitors, in the desktop's order.
  std::function<Result<std::vector<DesktopMonitor>>()> list_monitors;
  // Why the system forbids changing the wallpaper, or none.
  std::function<std::optional<std::string>()> wallpaper_policy_lock;
  // Why the screen saver is managed by policy, or none.
  std::function<std::optional<std::string>()> saver_policy_reason;
  // A newer version's number when one is known.
  std::function<std::optional<std::string>()> update_available_version;
  // One update check at once, as the page's reply {"ok", "result", "version", "available"}.
  std::function<Json()> check_updates_now;
  // The diagnostics' report without their apply and restore checks, one line each.
  std::function<std::vector<std::string>()> run_doctor;
  // Opens one page of the product site: "home", "wallpapers", "premium" or "download".
  std::function<void(std::string_view page)> open_web_page;
  // The folder picker's output, trimmed; none when cancelled or when no picker could start.
  std::function<std::optional<std::string>()> pick_folder;
  // Today's local date comes from it.
  const Clock* clock = &system_clock();

  // Runs the work with the shared Store's lock held, and only that lock. A handler that
  // changes the Store saves it (`save_store`) inside the work, before the lock goes.
  std::function<void(const std::function<void(Store&)>&)> with_store;
  // Runs the work with the shared Settings' lock held, and only that lock.
  std::function<void(const std::function<void(Settings&)>&)> with_settings;
  // Writes "store.json" / "settings.json"; none: the data files' own saves.
  std::function<Status(const Store&)> save_store;
  std::function<Status(const Settings&)> save_settings;
  // One line for "app.log"; none: append_log.
  std::function<void(std::string_view)> log;

  // The fonts of every picture the application draws; none: no previews in this build.
  const FontContext* fonts = nullptr;

  // The screen saver's Windows values made to follow `now` from `before`; `record` is the
  // Store's screensaver_original, changed in place. Gives whether Windows was changed.
  std::function<Result<bool>(std::optional<ScreenSaverOriginal>& record, const Settings& before,
                             const Settings& now)>
      sync_screen_saver;
  // Undoes that step after the settings file could not be written: with `windows_changed`
  // Windows is brought back from `leaving` to `return_to`, else the record gets `saved` again.
  std::function<Status(std::optional<ScreenSaverOriginal>& record,
                       std::optional<ScreenSaverOriginal> saved, bool windows_changed,
                       const Settings& return_to, const Settings& leaving)>
      undo_screen_saver;

  // The shell entries, each on or off; their outcome is theirs to log.
  std::function<void(bool on)> set_launch_at_login;
  std::function<void(bool on)> set_desktop_menu;
  // Asks for the desktop shortcut to be made or removed; never waits for it.
  std::function<void(bool on)> request_desktop_shortcut;
  // Tells the tray window, when there is one, to register the hot keys again.
  std::function<void()> hotkeys_changed;
  // Starts a test run of the screen saver with the saved settings; false when none was started
  // because one is running or has just ended.
  std::function<Result<bool>()> start_saver_test;
};

}  // namespace vt
