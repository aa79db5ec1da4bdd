/*
 * Turns the hidden window's messages into actions. tray_window_proc is the entry: it redraws the
 * icon, registers hot keys, shows the menu or opens a page itself, but leaves wallpaper work to
 * the worker by sending it commands. Clicks on the icon and its balloons arrive as one callback
 * message with the real event in lparam. Two values are process-wide: the number of the taskbar
 * message, an atomic, and the kind of the last balloon, reached through a lock object.
 */
#include "app/tray_window.h"

#include <fmt/format.h>

#include <atomic>
#include <mutex>

#include "app/app_state.h"
#include "app/handoff.h"
#include "app/hotkey_text.h"
#include "app/tray_menu.h"
#include "app/tray_platform.h"
#include "base/utf16.h"
#include "content/resolutions/resolution_editing.h"
#include "desktop/registry_values.h"
#include "model/app_log.h"

namespace vt {
namespace {

std::atomic<std::uint32_t> g_taskbar_created{0};

std::mutex& balloon_mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

BalloonKind& balloon_slot() {
  static auto* kind = new BalloonKind(BalloonKind::kInitial);
  return *kind;
}

constexpr std::string_view kPersonalizeKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

void send(WorkerCommand command) {
  // Without an app state the command is dropped silently.
  if (auto state = app_state()) send_worker_command(*state, command);
}

// What a click on a balloon opens, read under the balloon lock; the page is opened after the
// lock is let go, so a slow opening never holds up the update check.
void on_balloon_click() {
  // The temporary lock object dies at the semicolon and the kind is a copy. Giving the lock a name
  // would hold the mutex while the page opens.
  const BalloonKind kind = lock_balloon_kind().get();
  switch (kind) {
    case BalloonKind::kUpdate:
      open_web_page(3);
      return;
    case BalloonKind::kYear:
      tray_platform().open_settings("?res=year");
      return;
    case BalloonKind::kMonth:
      tray_platform().open_settings("?res=month");
      return;
    // Takes kWeek and also kInitial, so a click before a kind was set opens the week.
    default:
      tray_platform().open_settings("?res=week");
      return;
  }
}

std::intptr_t on_tray_callback(MessageWindow& window, std::intptr_t lparam) {
  // The event is in the low 16 bits; the mask drops whatever the high bits carry. 0x00010205
  // becomes 0x0205, which is WM_RBUTTONUP.
  switch (static_cast<std::uint32_t>(lparam) & 0xFFFF) {
    case WM_CONTEXTMENU:
    case WM_RBUTTONUP:
      show_tray_menu(window);
      break;
    case WM_LBUTTONUP:
      send(WorkerCommand::Next);
      break;
    case NIN_BALLOONUSERCLICK:
      on_balloon_click();
      break;
    default:
      break;
  }
  return 0;
}

// What DefWindowProcW gives for the messages this window leaves alone.
std::intptr_t def_window_proc(const Message&) { return 0; }

}  // namespace

BalloonKindLock lock_balloon_kind() { return BalloonKindLock(balloon_mutex(), balloon_slot()); }

std::uint32_t taskbar_created_message() { return g_taskbar_created.load(); }
void set_taskbar_created_message(std::uint32_t message) { g_taskbar_created.store(message); }

std::string cut_to_utf16_units(std::string_view utf8, std::size_t units) {
  std::u16string text = to_utf16(utf8);
  if (text.size() <= units) return std::string(utf8);
  std::size_t end = units;
  // A high surrogate as the last kept unit has lost its partner, so it goes too. For "a" and an
  // emoji (3 units) cut to 2, end drops from 2 to 1 and "a" is left.
  if (end > 0 && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) --end;
  text.resize(end);
  return from_utf16(text);
}

IconChoice tray_icon_choice() {
  const TrayPlatform platform = tray_platform();
  const auto light =
      registry_get_value(*platform.registry, kPersonalizeKey, "SystemUsesLightTheme");
  const int group = light == "1" ? 3 : 2;
  // Loading is only a test here: the caller gets the group number and size, and group 0 when
  // neither candidate loads.
  for (const int g : {group, 1}) {
    if (platform.icons->load_icon(g, kSmallIconSize)) return IconChoice{g, kSmallIconSize};
  }
  return IconChoice{0, kSmallIconSize};
}

void update_tray_icon(NotifyIconOp op) {
  static std::once_flag once;
  std::call_once(once, [] { append_log(TrayIconModel::kNotice); });
  NotifyIconData data;
  data.id = kTrayIconId;
  data.callback_message = kTrayCallbackMessage;
  // A delete skips the choice, which would read the registry and try to load icons for nothing.
  if (op != NotifyIconOp::kDelete) data.icon = tray_icon_choice();
  data.tip = cut_to_utf16_units(kTrayTip, kTipUnits);
  tray_platform().icons->shell_notify_icon(op, data);
}

bool is_immersive_color_set(std::string_view text) { return text == "ImmersiveColorSet"; }

void register_hotkeys() {
  auto state = app_state();
  if (!state) return;
  GlobalHotkeys& hotkeys = *tray_platform().hotkeys;
  static std::once_flag once;
  std::call_once(once, [&] {
    if (const char* notice = hotkeys.notice()) append_log(notice);
  });
  const Settings settings = copy_settings(*state);
  // The pointers refer into the local settings copy, which must therefore outlive the loop.
  const std::pair<int, const std::string*> keys[] = {
      {kHotkeyNext, &settings.hotkeys.next},
      {kHotkeyPrev, &settings.hotkeys.prev},
      {kHotkeyHideGoals, &settings.hotkeys.hide_goals}};
  for (const auto& [id, text] : keys) {
    // Done before the text is parsed, so a text that is empty or no longer valid still gives up
    // the old combination.
    hotkeys.unregister_hotkey(id);
    const auto binding = parse_hotkey(*text);
    if (!binding) continue;
    // A refused key is only logged and the loop goes on, so the other keys still get registered.
    // MOD_NOREPEAT keeps a held key from sending WM_HOTKEY again and again.
    if (!hotkeys.register_hotkey(state->tray_window.load(), id,
                                 {binding->modifiers | MOD_NOREPEAT, binding->key})) {
      append_log(fmt::format("hotkey {} is taken by another app", *text));
    }
  }
}

void show_balloon(std::string_view title, std::string_view text) {
  NotifyIconData data;
  data.id = kTrayIconId;
  data.balloon = true;
  data.balloon_title = cut_to_utf16_units(title, kBalloonTitleUnits);
  data.balloon_text = cut_to_utf16_units(text, kBalloonTextUnits);
  data.balloon_icon = IconChoice{1, kLargeIconSize};
  // Modifies the icon with kTrayIconId instead of adding one, so that icon must already be there.
  tray_platform().icons->shell_notify_icon(NotifyIconOp::kModify, data);
}

void show_update_balloon(std::string_view title, std::string_view text) {
  auto state = app_state();
  if (!state || !state->tray_window.load()) return;
  // Set before the balloon appears, so a quick click already finds the new kind. The early return
  // above leaves the former kind in place.
  lock_balloon_kind().set(BalloonKind::kUpdate);
  show_balloon(title, text);
}

void toggle_hide_goals(AppState& state) {
  update_settings(state, [](Settings& s) { s.hide_goals = !s.hide_goals; });
  // Sent after the settings are changed, because the worker copies them when it runs the command.
  send_worker_command(state, WorkerCommand::Refresh);
}

Status toggle_tray_resolution(AppState& state, std::string_view line_id) {
  return state.store.with([&](Store& store) -> Status {
    auto toggled = toggle_resolution_line(store, line_id);
    // A failed toggle leaves before the save. The outcome of the save itself is not part of the
    // returned Status.
    if (!toggled) return fail(toggled.error());
    save_store_logged(store);
    return {};
  });
}

std::intptr_t tray_window_proc(MessageWindow& window, const Message& message) {
  const std::uint32_t taskbar_created = taskbar_created_message();
  // The number is known only at run time, so it cannot be a case label. The test for 0 keeps
  // message 0 from matching before the number is set.
  if (taskbar_created != 0 && message.message == taskbar_created) {
    update_tray_icon(NotifyIconOp::kAdd);  // Explorer restarted: the icon is gone
    return 0;
  }
  switch (message.message) {
    case WM_DESTROY:
      window.post_quit_message(0);
      return 0;
    case WM_SETTINGCHANGE:
      if (message.wparam == SPI_SETWORKAREA) {
        send(WorkerCommand::Refresh);
        return 0;
      }
      if (message.text && is_immersive_color_set(*message.text)) {
        update_tray_icon(NotifyIconOp::kModify);  // the taskbar's colours changed
        return 0;
      }
      return def_window_proc(message);
    case WM_DISPLAYCHANGE:
      send(WorkerCommand::Refresh);
      return 0;
    case WM_COPYDATA:
      return receive_handoff(message.copy_data.get());
    case WM_POWERBROADCAST:
      // Windows can send both events for one wake-up; the worker merges Refresh commands that come
      // close together.
      if (message.wparam == PBT_APMRESUMESUSPEND || message.wparam == PBT_APMRESUMEAUTOMATIC) {
        send(WorkerCommand::Refresh);
        scheduler_tick();
      }
      return 1;
    case WM_WTSSESSION_CHANGE:
      // Runs the check at once on unlock instead of waiting for the next timer message.
      if (message.wparam == WTS_SESSION_UNLOCK) scheduler_tick();
      return 0;
    case WM_TIMER:
      scheduler_tick();
      return 0;
    case WM_HOTKEY:
      // These ids must be the ones register_hotkeys passes on.
      if (message.wparam == kHotkeyNext) {
        dispatch_command_word("next");
      } else if (message.wparam == kHotkeyPrev) {
        dispatch_command_word("prev");
      } else if (message.wparam == kHotkeyHideGoals) {
        if (auto state = app_state()) toggle_hide_goals(*state);
      }
      return 0;
    case kTrayCallbackMessage:
      return on_tray_callback(window, message.lparam);
    case kHotkeysChangedMessage:
      register_hotkeys();
      return 0;
    default:
      return def_window_proc(message);
  }
}

}  // namespace vt
