/*
 * Puts the wallpapers and then the screen saver back from what the store recorded, saves the
 * store, and last resets two settings; a data file that does not exist is skipped, not created.
 */
#include "main/uninstall_command.h"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>

#include "model/app_log.h"
#include "model/data_files.h"
#include "model/folders.h"

namespace vt {

Status uninstall_command(const UninstallSteps& steps) {
  std::error_code ec;
  if (std::filesystem::exists(store_path(), ec)) {
    Store store = load_store();
    if (steps.restore_wallpapers) {
      auto restored = steps.restore_wallpapers(store);
      if (restored) {
        steps.print(fmt::format("restored the original wallpaper on {} monitor(s)", *restored));
      } else {
        // Logged without returning, so the screen saver still gets its turn.
        append_log(fmt::format("uninstall: restore failed: {:#}", restored.error()));
      }
    }
    auto saver = restore_screen_saver(steps.screen_saver, store.screensaver_original);
    if (!saver) {
      append_log(fmt::format("uninstall: screen saver: {:#}", saver.error()));
    } else if (*saver) {
      steps.print("put the original screen saver back");
    }
    // Saved only after both restores, because the wallpaper callback takes this store by reference
    // and may change it.
    store.paused = false;
    if (auto saved = save_store(store); !saved) return fail(saved.error().context("save store"));
  }
  if (std::filesystem::exists(settings_path(), ec)) {
    Settings settings = load_settings();
    settings.first_run_done = false;
    settings.screensaver = false;
    if (auto saved = save_settings(settings); !saved)
      return fail(saved.error().context("save settings"));
  }
  return {};
}

}  // namespace vt
