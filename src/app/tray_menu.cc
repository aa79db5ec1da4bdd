/*
 * Builds the tray menu, shows it and carries out the choice. show_tray_menu copies the settings
 * and the week's lines, builds the menu from them and passes the same copies on with the chosen
 * id, so a line number still means the line the user saw if the store changes meanwhile. Wallpaper
 * actions become worker commands, while favourites and ticked lines are changed in the shared
 * store.
 */
#include "app/tray_menu.h"

#include <fmt/format.h>

#include <algorithm>

#include "app/app_state.h"
#include "app/hotkey_text.h"
#include "app/tray_platform.h"
#include "app/tray_window.h"
#include "model/app_log.h"
#include "update/update_check.h"

namespace vt {
namespace {

MenuItem item(std::uint32_t id, std::string label) {
  MenuItem m;
  m.id = id;
  m.label = std::move(label);
  return m;
}

MenuItem separator() {
  MenuItem m;
  m.separator = true;
  return m;
}

// Adds the quote on screen (the history cursor's item) to the favourites.
void favourite_current_quote(AppState& state) {
  state.store.with([](Store& store) {
    // Covers the empty history too: cursor 0 is not below size 0.
    if (store.cursor >= store.history.size()) return;
    const std::string& quote = store.history[store.cursor].quote;
    // An empty or already listed quote leaves the store as it is, and nothing is saved.
    if (quote.empty() || std::ranges::find(store.favourites, quote) != store.favourites.end()) {
      return;
    }
    // The reference points into the history, so growing the favourites cannot invalidate it.
    store.favourites.push_back(quote);
    save_store_logged(store);
  });
}

}  // namespace

PopupMenu build_tray_menu(const Settings& settings, const std::optional<TrayWeekBlock>& week,
                          const std::optional<std::string>& newer_version) {
  PopupMenu menu;
  auto& items = menu.items;
  items.push_back(item(kMenuNext, menu_label_with_hotkey("Next wallpaper", settings.hotkeys.next)));
  items.back().is_default = true;
  items.push_back(item(kMenuPrev, menu_label_with_hotkey("Previous", settings.hotkeys.prev)));
  items.push_back(item(kMenuFavourite, "Favorite this quote"));
  items.push_back(item(kMenuHideGoals,
                       menu_label_with_hotkey(week ? "Hide goals and resolutions" : "Hide goals",
                                              settings.hotkeys.hide_goals)));
  items.back().checked = settings.hide_goals;
  if (week) {
    items.push_back(separator());
    // The title is only a heading: it is greyed, and act_on_tray_menu does nothing for id 0.
    items.push_back(item(0, week->title));
    items.back().greyed = true;
    for (std::size_t n = 0; n < week->rows.size(); ++n) {
      // Line ids count up from 30, so the third row gets 32. They come after the fixed ids, which
      // must stay below 30.
      items.push_back(item(kMenuFirstLine + static_cast<std::uint32_t>(n), week->rows[n].text));
      items.back().checked = week->rows[n].done;
    }
    items.push_back(item(kMenuAddToWeek, "Add to this week\u2026"));
  }
  items.push_back(separator());
  items.push_back(item(kMenuSettings, "Settings\u2026"));
  items.push_back(item(kMenuRestore, "Restore my wallpaper"));
  items.push_back(item(kMenuSite, fmt::format("More wallpapers at {}", kSiteHost)));
  if (newer_version)
    items.push_back(item(kMenuGetUpdate, fmt::format("Get Vistane {}", *newer_version)));
  items.push_back(separator());
  items.push_back(item(kMenuQuit, "Quit"));
  return menu;
}

void act_on_tray_menu(AppState& state, MessageWindow& window, std::uint32_t id,
                      const Settings& settings, const std::optional<TrayWeekBlock>& week) {
  switch (id) {
    case 0:
      return;
    case kMenuNext:
      send_worker_command(state, WorkerCommand::Next);
      return;
    case kMenuPrev:
      send_worker_command(state, WorkerCommand::Prev);
      return;
    case kMenuFavourite:
      favourite_current_quote(state);
      return;
    case kMenuHideGoals:
      toggle_hide_goals(state);
      return;
    case kMenuSettings:
      tray_platform().open_settings("");
      return;
    case kMenuRestore:
      send_worker_command(state, WorkerCommand::Restore);
      return;
    case kMenuQuit:
      // This only ends the message loop; run_tray_app then closes the socket, removes the icon and
      // stops the worker.
      window.post_quit_message(0);
      return;
    case kMenuSite:
      open_web_page(0);
      return;
    case kMenuGetUpdate:
      open_web_page(3);
      return;
    case kMenuAddToWeek:
      tray_platform().open_settings("?res=week&add=1");
      return;
    default:
      break;
  }
  // Both tests must come first: the subtraction is unsigned and would wrap for a smaller id, and
  // the week is dereferenced below.
  if (id < kMenuFirstLine || !week) return;
  const std::size_t n = id - kMenuFirstLine;
  // With three rows the valid ids are 30 to 32; 33 gives n = 3 and is ignored.
  if (n >= week->rows.size()) return;
  // Goes by the line's own id and not its position, so a list that changed while the menu was open
  // does not lead to another line.
  if (auto toggled = toggle_tray_resolution(state, week->rows[n].id); !toggled) {
    append_log(fmt::format("tray: {:#}", toggled.error()));
    return;
  }
  // While goals are hidden, a ticked line changes nothing on the wallpaper that would need a
  // redraw.
  if (!settings.hide_goals) send_worker_command(state, WorkerCommand::Refresh);
}

void show_tray_menu(MessageWindow& window) {
  auto state = app_state();
  if (!state) return;
  const Settings settings = copy_settings(*state);
  const CivilDate today = CivilDate::today(*tray_platform().clock);
  // Done before the week block is read, so that the first menu of a new week already shows that
  // week's lines.
  roll_shared_resolution_periods(*state, settings.resolutions.carry_over, settings.week_start,
                                 today);
  const auto week = state->store.with([&](const Store& store) {
    return tray_week_block(store, settings.resolutions, today, settings.week_start);
  });
  const PopupMenu menu = build_tray_menu(settings, week, update_available_version());
  // The week block is a copy and with() has returned, so the store is not held while the menu is
  // open.
  const std::uint32_t id = tray_platform().menus->track(menu);
  act_on_tray_menu(*state, window, id, settings, week);
}

}  // namespace vt
