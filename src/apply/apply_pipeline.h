// One complete wallpaper change: check that the wallpaper may change, keep each monitor's own
// wallpaper before it is first replaced, choose the content of the step, draw and set one
// picture per managed monitor and remove its older pictures. Works on the caller's copies and
// changes only the store; the caller decides what to keep and saves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "apply/apply_result.h"
#include "base/clock.h"
#include "base/error.h"
#include "content/random.h"
#include "desktop/wallpaper_system.h"
#include "model/settings.h"
#include "model/store.h"
#include "platform/registry.h"
#include "render/text/font_context.h"

namespace vt {

// The originals folder of a renders folder: "originals" beside it (inside it when it has no
// parent).
std::filesystem::path originals_dir_for(const std::filesystem::path& renders);

// True when `path` is `folder` or lies under it, by whole path components.
bool path_is_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

// `step`: 0 next, 1 previous, 2 the same item. `now` gives the step's start time, the same for
// every reading in the step. Pictures are "{index}-{unix ms}.png" in `renders`; at most two
// per monitor index remain, the one just set always among them. The policy is read from
// `policy_registry`.
Result<ApplyResult> apply_wallpapers(std::uint8_t step, const Settings& settings, Store& store,
                                     WallpaperSystem& desktop, const FontContext& fonts,
                                     const Clock& now, RandomState& random,
                                     const std::filesystem::path& renders,
                                     Registry& policy_registry);

// The same with the policy of this process's desktop.
Result<ApplyResult> apply_wallpapers(std::uint8_t step, const Settings& settings, Store& store,
                                     WallpaperSystem& desktop, const FontContext& fonts,
                                     const Clock& now, RandomState& random,
                                     const std::filesystem::path& renders);

}  // namespace vt
