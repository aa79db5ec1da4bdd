/*
 * Carries out a single apply or restore from the command line: load the Store, change the desktop,
 * save the Store, print one line. The Store is saved after the desktop step because that step
 * records its results in it. The success line is printed only once the save has worked.
 */
#include "main/one_shot_commands.h"

#include <fmt/format.h>

#include <cstdio>

#include "apply/apply_pipeline.h"
#include "apply/original_wallpapers.h"
#include "content/random.h"
#include "desktop/wallpaper_system.h"
#include "model/app_log.h"
#include "model/data_files.h"
#include "model/folders.h"
#include "render/text/font_context.h"

namespace vt {

namespace {

Status save_store_or_error(const Store& store) {
  if (auto saved = save_store(store); !saved) return fail(saved.error().context("save store"));
  return {};
}

}  // namespace

Result<ApplyResult> apply_once(std::uint8_t direction) {
  const Settings settings = load_settings();
  const Store loaded = load_store();
  // The step changes this copy, while the loaded Store stays as it was, so the two can be compared
  // after a failure.
  Store store = clone_store(loaded);
  const FontContext fonts = load_resource_fonts();
  RandomState random{clock_seed()};
  ClassicWallpaperSystem desktop(process_desktop_platform());

  auto result = apply_wallpapers(direction, settings, store, desktop, fonts, system_clock(), random,
                                 renders_dir());
  if (!result) {
    // What the step recorded before it failed (a first monitor's original) must not be lost.
    if (!(store == loaded)) {
      // A failed save is only logged here, because the caller should get the apply's error, which
      // came first.
      if (auto saved = save_store_or_error(store); !saved) append_log(saved.error().full());
    }
    return result;
  }
  // The pictures are already on the desktop at this point; a failed save still makes the command
  // fail, since the Store on disk no longer matches.
  if (auto saved = save_store_or_error(store); !saved) return std::unexpected(saved.error());
  fmt::print("applied to {} monitor(s) in {} ms\n", result->pictures.size(), result->elapsed_ms);
  std::fflush(stdout);
  return result;
}

Status restore_command() {
  Store store = load_store();
  ClassicWallpaperSystem desktop(process_desktop_platform());
  auto restored = restore_original_wallpapers(store, desktop);
  if (!restored) return std::unexpected(restored.error());
  // The wallpapers are already back by now, so an error from here concerns only the record of it.
  if (auto saved = save_store_or_error(store); !saved) return saved;
  fmt::print("restored the original wallpaper on {} monitor(s)\n", *restored);
  std::fflush(stdout);
  return {};
}

}  // namespace vt
