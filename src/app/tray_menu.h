// The tray icon's pop-up menu: built from copies of the settings and this week's resolution
// lines, shown through the platform's presenter, and the chosen item's action.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "content/resolutions/resolution_tray.h"
#include "model/settings.h"
#include "platform/popup_menu.h"
#include "platform/window.h"

namespace vt {

struct AppState;

// Menu command ids; a week line n has kMenuFirstLine + n.
inline constexpr std::uint32_t kMenuNext = 1;
inline constexpr std::uint32_t kMenuPrev = 2;
inline constexpr std::uint32_t kMenuFavourite = 3;
inline constexpr std::uint32_t kMenuHideGoals = 4;
inline constexpr std::uint32_t kMenuSettings = 5;
inline constexpr std::uint32_t kMenuRestore = 6;
inline constexpr std::uint32_t kMenuQuit = 7;
inline constexpr std::uint32_t kMenuSite = 8;
inline constexpr std::uint32_t kMenuGetUpdate = 9;
inline constexpr std::uint32_t kMenuAddToWeek = 20;
inline constexpr std::uint32_t kMenuFirstLine = 30;

// The menu for these settings, week block (none when resolutions are off) and newer version.
PopupMenu build_tray_menu(const Settings& settings, const std::optional<TrayWeekBlock>& week,
                          const std::optional<std::string>& newer_version);

// The action of a chosen id; `settings` and `week` are the copies the menu was built from.
void act_on_tray_menu(AppState& state, MessageWindow& window, std::uint32_t id,
                      const Settings& settings, const std::optional<TrayWeekBlock>& week);

// Builds the menu from copies of the shared state, shows it and acts on the choice.
void show_tray_menu(MessageWindow& window);

}  // namespace vt
