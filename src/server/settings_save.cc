/*
 * Compares the record in the body with a copy of the one in force, so that the screen saver, shell
 * entries and hot keys are touched only where the two differ. The steps whose failure refuses the
 * save come first, and the later ones run only once the file is written. The worker is asked to
 * redraw after every successful save, changed or not. Hooks for the later steps are optional and
 * skipped when absent.
 */
#include "server/settings_save.h"

#include <fmt/format.h>

#include "model/data_files.h"
#include "model/settings_json.h"
#include "server/store_change.h"

namespace vt {

ApiReply settings_save_reply(AppAccess& app, const Json& body) {
  if (!app.with_settings || !app.with_store) return not_in_build("/api/settings");
  auto read = settings_from_json_value(body);
  if (!read) return ApiReply::of_error(Error(read.error().message));
  const Settings next = std::move(*read);
  const Settings old = copy_shared_settings(app);

  // The screen saver only when what Windows holds of it changes.
  const bool saver_step =
      old.screensaver != next.screensaver || old.screensaver_wait != next.screensaver_wait;
  // Copied before the sync is handed the stored original, so the undo step still has the earlier
  // value.
  std::optional<ScreenSaverOriginal> kept;
  bool windows_changed = false;
  std::optional<std::string> warning;
  if (saver_step) {
    if (!app.sync_screen_saver) return not_in_build("the screen saver");
    Result<bool> synced = false;
    app.with_store([&](Store& store) {
      kept = store.screensaver_original;
      synced = app.sync_screen_saver(store.screensaver_original, old, next);
      warning = save_shared_store(app, store);
    });
    // A failed sync ends the save while the settings file and the shared record are still as they
    // were.
    if (!synced) return ApiReply::of_error(std::move(synced.error()));
    windows_changed = *synced;
  }

  // The file first, and under the lock, so the file and the shared record never disagree.
  Status written;
  app.with_settings([&](Settings& shared) {
    written = app.save_settings ? app.save_settings(next) : save_settings(next);
    // The shared record changes only after a successful write, so a failed one leaves the old
    // settings in force.
    if (written) shared = clone_settings(next);
  });
  if (!written) {
    if (saver_step && app.undo_screen_saver) {
      app.with_store([&](Store& store) {
        const Status undone =
            app.undo_screen_saver(store.screensaver_original, kept, windows_changed, old, next);
        save_shared_store(app, store);
        if (!undone) log_line(app, fmt::format("screen saver: {:#}", undone.error()));
      });
    }
    return ApiReply::of_error(settings_write_error(written.error()));
  }

  if (old.launch_at_login != next.launch_at_login && app.set_launch_at_login)
    app.set_launch_at_login(next.launch_at_login);
  if (old.desktop_menu != next.desktop_menu && app.set_desktop_menu)
    app.set_desktop_menu(next.desktop_menu);
  if (old.desktop_shortcut != next.desktop_shortcut && app.request_desktop_shortcut)
    app.request_desktop_shortcut(next.desktop_shortcut);
  // Exact texts: a change of letter case registers the keys again too.
  if (old.hotkeys != next.hotkeys && app.hotkeys_changed) app.hotkeys_changed();
  if (app.send_worker_command) app.send_worker_command(WorkerRequest::Refresh);
  // Trouble saving the store does not fail the request; it travels as a warning on the ok reply.
  return with_warning(ok_reply(), warning);
}

}  // namespace vt
