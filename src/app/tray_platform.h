// What the tray window reaches of the desktop: the icon, the menu, the hot keys, the registry,
// the browser and the clock. The program uses this platform's models and the real browser
// opener; tests put fakes in their place.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/error.h"
#include "platform/hotkeys.h"
#include "platform/popup_menu.h"
#include "platform/registry.h"
#include "platform/tray_icon.h"

namespace vt {

struct TrayPlatform {
  TrayIconModel* icons = nullptr;
  GlobalHotkeys* hotkeys = nullptr;
  MenuPresenter* menus = nullptr;
  // None: the registry of this process's desktop.
  Registry* registry = nullptr;
  // Starts the browser on an address; never waits for it.
  std::function<Status(const std::string& address)> open_address;
  // Opens the settings page with a query such as "?res=week".
  std::function<void(std::string_view query)> open_settings;
  const Clock* clock = nullptr;
};

// The process's facilities; set_tray_platform replaces them (tests), a member left empty takes
// the program's own.
TrayPlatform tray_platform();
void set_tray_platform(TrayPlatform platform);

// The product site's pages: 0 home, 1 wallpapers, 2 premium, 3 download.
inline constexpr const char* kSiteBase = "https://vistane.app";
inline constexpr const char* kSiteHost = "vistane.app";
// The site's base, the page's path and "?ref=app"; none for an unknown page.
std::optional<std::string> web_page_address(int page);
// The page number of a settings-page link name ("home", "wallpapers", "premium", "download").
std::optional<int> web_page_number(std::string_view name);
// Opens the page on a short thread of its own; the caller never waits. A browser that cannot
// be started is logged as "could not open {address}".
void open_web_page(int page);

}  // namespace vt
