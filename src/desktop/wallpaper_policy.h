// Group Policy can forbid wallpaper changes or prescribe a wallpaper; either is a reason not
// to touch the desktop. Only the current user's policy values are read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/registry.h"

namespace vt {

// "Group Policy: NoChangingWallPaper" or "Group Policy sets the wallpaper to {}"; none when
// no policy is in force.
std::optional<std::string> wallpaper_policy_lock(Registry& registry);

// "The wallpaper is locked on this PC: {}".
Error wallpaper_locked_error(std::string_view reason);

}  // namespace vt
