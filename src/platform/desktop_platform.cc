/*
 * Decides once per process whether the desktop is a real X11 display or the simulated one, and
 * builds the set of facilities from that choice. Every public query goes through choose(), so the
 * wallpaper, the notices and the hot keys agree on the same display. The chosen objects are
 * allocated and never freed, which keeps references to them valid during shutdown too.
 */
#include "platform/desktop_platform.h"

#include <fmt/format.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "model/app_log.h"
#include "model/folders.h"
#include "platform/hotkeys.h"
#include "platform/logind_notices.h"
#include "platform/sim_desktop.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_hotkeys.h"
#include "platform/x11/x11_notices.h"

namespace vt {
namespace {

struct Chosen {
  SimDesktop* sim = nullptr;
  X11Desktop* x11 = nullptr;
  DesktopPlatform* platform = nullptr;
};

// The folder matters only to the call that gets to run the call_once body; other threads arriving
// meanwhile wait until the choice is complete.
const Chosen& choose(const std::filesystem::path& local_dir) {
  // Built once and never replaced; the objects hold no state beyond their folder or display.
  static std::once_flag once;
  static Chosen chosen;
  std::call_once(once, [&] {
    const char* sim_env = std::getenv("VT_SIM_DESKTOP");
    const bool sim_set = sim_env != nullptr && *sim_env != '\0';
    // Built even when X11 is chosen, because the registry, the screen-saver values and the process
    // launcher come from it in both cases.
    chosen.sim = new SimDesktop(sim_desktop_folder(local_dir));
    // With the variable set, X11 is not even tried. A null result from open leads to the simulated
    // branch below.
    if (!sim_set) chosen.x11 = X11Desktop::open(local_dir).release();
    if (chosen.x11 != nullptr) {
      chosen.platform =
          new DesktopPlatform{*chosen.x11, *chosen.x11, *chosen.sim, *chosen.sim, *chosen.sim};
      append_log(fmt::format("desktop: X11 display {}", chosen.x11->display_name()));
    } else {
      chosen.platform = new DesktopPlatform(platform_of(*chosen.sim));
      append_log(fmt::format("desktop: simulated in {}{}", chosen.sim->folder().string(),
                             sim_set ? "" : " (no X11 display answers)"));
    }
  });
  return chosen;
}

}  // namespace

DesktopPlatform platform_of(SimDesktop& sim) { return DesktopPlatform{sim, sim, sim, sim, sim}; }

std::filesystem::path sim_desktop_folder(const std::filesystem::path& local_dir) {
  const char* sim = std::getenv("VT_SIM_DESKTOP");
  // The same test as in choose(): a variable that is set but empty counts as unset.
  if (sim != nullptr && *sim != '\0') return sim;
  return local_dir / "sim-desktop";
}

DesktopPlatform& desktop_platform(const std::filesystem::path& local_dir) {
  return *choose(local_dir).platform;
}

std::optional<std::string> desktop_x11_display(const std::filesystem::path& local_dir) {
  const Chosen& chosen = choose(local_dir);
  if (chosen.x11 == nullptr) return std::nullopt;
  return chosen.x11->display_name();
}

void start_desktop_notices(MessageWindow& window) {
  const auto display = desktop_x11_display(local_dir());
  if (!display) return;
  // A failed watch is only logged; the logind notices below do not depend on it and are still
  // started.
  if (!watch_x11_notices(*display, window)) {
    append_log(
        fmt::format("desktop: display and work-area changes of {} are not watched", *display));
  }
  // Lives as long as the process, like the window.
  new LogindNotices(window, [](const std::string& line) { append_log(line); });
}

GlobalHotkeys& process_hotkeys() {
  static GlobalHotkeys* hotkeys = []() -> GlobalHotkeys* {
    // Falls back to the model in two cases: the desktop is simulated, or the display is there but
    // X11Hotkeys could not be opened on it. The result is kept for the rest of the run.
    if (const auto display = desktop_x11_display(local_dir())) {
      if (X11Hotkeys* x11 = X11Hotkeys::open(*display)) return x11;
    }
    return &hotkey_model();
  }();
  return *hotkeys;
}

}  // namespace vt
