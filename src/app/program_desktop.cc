/*
 * Connects the worker's two desktop operations to the real apply pipeline and to the restore of
 * the original wallpapers. The object keeps no state: each call builds its own wallpaper system
 * over the process's desktop platform.
 */
#include "app/desktop_actions.h"
#include "apply/apply_pipeline.h"
#include "apply/original_wallpapers.h"
#include "base/clock.h"
#include "desktop/wallpaper_system.h"
#include "model/folders.h"

namespace vt {
namespace {

// The apply pipeline and the restore of the user's wallpapers over this process's desktop.
class PipelineDesktop final : public DesktopActions {
 public:
  Result<ApplyResult> apply(std::uint8_t step, const Settings& settings, Store& store,
                            const FontContext& fonts, RandomState& random) override {
    ClassicWallpaperSystem desktop(process_desktop_platform());
    return apply_wallpapers(step, settings, store, desktop, fonts, system_clock(), random,
                            renders_dir());
  }
  Result<std::size_t> restore(Store& store) override {
    ClassicWallpaperSystem desktop(process_desktop_platform());
    return restore_original_wallpapers(store, desktop);
  }
};

}  // namespace

DesktopActions& program_desktop_actions() {
  // Never deleted, because the detached worker thread may still use it while static objects are
  // destroyed at exit.
  static auto* desktop = new PipelineDesktop;
  return *desktop;
}

}  // namespace vt
