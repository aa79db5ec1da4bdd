/*
 * Reads two policy values to learn whether the wallpaper is locked, and words the reason and the
 * error shown for it. The ban on changes is looked at first, so its reason is the one given when
 * both are set.
 */
#include "desktop/wallpaper_policy.h"

#include "desktop/registry_values.h"

namespace vt {

namespace {
constexpr std::string_view kActiveDesktopPolicy =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\ActiveDesktop";
constexpr std::string_view kSystemPolicy =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
}  // namespace

std::optional<std::string> wallpaper_policy_lock(Registry& registry) {
  const auto no_change = registry_get_value(registry, kActiveDesktopPolicy, "NoChangingWallPaper");
  // The value may be a string or a number, as both arrive as text. Absent, empty and "0" mean no
  // ban.
  if (no_change && !no_change->empty() && *no_change != "0")
    return "Group Policy: NoChangingWallPaper";
  const auto wallpaper = registry_get_value(registry, kSystemPolicy, "Wallpaper");
  if (wallpaper && !wallpaper->empty())
    return fmt::format("Group Policy sets the wallpaper to {}", *wallpaper);
  return std::nullopt;
}

Error wallpaper_locked_error(std::string_view reason) {
  return Error(fmt::format("The wallpaper is locked on this PC: {}", reason));
}

}  // namespace vt
