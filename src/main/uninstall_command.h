// "--uninstall": the clean-up before the program is removed. It puts back the user's own
// wallpapers and screen saver, and leaves "settings.json" ready for a first run with the saver
// off; nothing else is removed.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "base/error.h"
#include "model/store.h"
#include "screensaver/saver_config.h"

namespace vt {

struct UninstallSteps {
  // Puts the recorded original wallpapers back; the number of monitors restored.
  std::function<Result<std::size_t>(Store&)> restore_wallpapers;
  ScreenSaverSystem& screen_saver;
  // One result line (without its line break).
  std::function<void(std::string_view)> print;
};

// Fails only when a data file cannot be saved; the restores' failures are logged and passed by.
Status uninstall_command(const UninstallSteps& steps);

}  // namespace vt
