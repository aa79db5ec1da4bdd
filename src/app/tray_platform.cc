/*
 * Gives the tray window its desktop facilities and opens the site's pages in the browser. One
 * replaceable TrayPlatform sits behind a mutex; callers get a copy whose empty members are filled
 * with the process's own facilities, while the stored one keeps its gaps. Opening a page turns its
 * number into an address and runs the copied opener on a detached thread.
 */
#include "app/tray_platform.h"

#include <fmt/format.h>

#include <array>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/settings_page.h"
#include "desktop/wallpaper_system.h"
#include "model/app_log.h"
#include "platform/processes.h"

namespace vt {
namespace {

// Allocated once and never deleted, so code that still runs during exit does not meet a destroyed
// mutex.
std::mutex& platform_mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

TrayPlatform& platform_slot() {
  static auto* platform = new TrayPlatform;
  return *platform;
}

// The program's menu presenter, which says once that no menu is shown here.
class LoggedNoMenuPresenter final : public MenuPresenter {
 public:
  std::uint32_t track(const PopupMenu& menu) override {
    std::call_once(once_, [] { append_log(NoMenuPresenter::kNotice); });
    return inner_.track(menu);
  }

 private:
  std::once_flag once_;
  NoMenuPresenter inner_;
};

// The index is the page number, so both arrays must keep the same order: "premium" is entry 2 here
// and in kPageNames.
constexpr std::array<std::string_view, 4> kPagePaths = {"/", "/wallpapers/", "/premium/",
                                                        "/download/"};
constexpr std::array<std::string_view, 4> kPageNames = {"home", "wallpapers", "premium",
                                                        "download"};

}  // namespace

TrayPlatform tray_platform() {
  std::lock_guard lock(platform_mutex());
  TrayPlatform p = platform_slot();
  if (!p.icons) p.icons = &tray_icon_model();
  if (!p.hotkeys) p.hotkeys = &process_hotkeys();
  if (!p.menus) {
    static auto* presenter = new LoggedNoMenuPresenter;
    p.menus = presenter;
  }
  if (!p.registry) p.registry = &process_desktop_platform().registry;
  if (!p.open_address) p.open_address = [](const std::string& a) { return open_in_browser(a); };
  if (!p.open_settings) p.open_settings = [](std::string_view q) { open_settings_page(q); };
  if (!p.clock) p.clock = &system_clock();
  return p;
}

void set_tray_platform(TrayPlatform platform) {
  std::lock_guard lock(platform_mutex());
  platform_slot() = std::move(platform);
}

std::optional<std::string> web_page_address(int page) {
  // Tested before the cast, since -1 as a std::size_t would be a huge index. Page 3 gives the base
  // followed by "/download/?ref=app".
  if (page < 0 || page >= static_cast<int>(kPagePaths.size())) return std::nullopt;
  return fmt::format("{}{}?ref=app", kSiteBase, kPagePaths[static_cast<std::size_t>(page)]);
}

std::optional<int> web_page_number(std::string_view name) {
  for (std::size_t i = 0; i < kPageNames.size(); ++i) {
    if (kPageNames[i] == name) return static_cast<int>(i);
  }
  return std::nullopt;
}

void open_web_page(int page) {
  auto address = web_page_address(page);
  if (!address) return;
  auto open = tray_platform().open_address;
  auto work = [address = *address, open = std::move(open)] {
    if (!open(address)) append_log(fmt::format("could not open {}", address));
  };
  try {
    std::thread(std::move(work)).detach();
  } catch (const std::system_error&) {
    // The closure may already be moved from here, so the message uses the address kept outside it.
    append_log(fmt::format("could not open {}", *address));
  }
}

}  // namespace vt
