// The hidden window's procedure and what it drives: the tray icon and its balloons, the hot
// keys, the goal toggles, and the process-wide values the window reads.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/tray_icon.h"
#include "platform/window.h"

namespace vt {

struct AppState;

// The tray icon's id on the window and the message its clicks come back as.
inline constexpr std::uint32_t kTrayIconId = 1;
inline constexpr std::uint32_t kTrayCallbackMessage = WM_APP + 1;
// Posted by the settings save when a hot-key text changed: the keys are registered again.
inline constexpr std::uint32_t kHotkeysChangedMessage = WM_APP + 2;
inline constexpr const char* kTrayTip = "Vistane: click for the next wallpaper";
// The timer of the 30-second check.
inline constexpr std::uintptr_t kCheckTimerId = 1;
// The hot-key ids: next, prev, hide goals.
inline constexpr int kHotkeyNext = 1;
inline constexpr int kHotkeyPrev = 2;
inline constexpr int kHotkeyHideGoals = 3;

// The room of the icon record's texts, in UTF-16 units without the terminating NUL.
inline constexpr std::size_t kTipUnits = 127;
inline constexpr std::size_t kBalloonTitleUnits = 63;
inline constexpr std::size_t kBalloonTextUnits = 255;

// What the last balloon was about; it decides what a click on a balloon opens.
enum class BalloonKind : std::uint8_t {
  kYear = 0,
  kMonth = 1,
  kWeek = 2,
  kInitial = 254,
  kUpdate = 255,
};

// The process-wide balloon kind with its lock held while this lives.
class BalloonKindLock {
 public:
  BalloonKindLock(std::mutex& mutex, BalloonKind& kind) : lock_(mutex), kind_(kind) {}
  BalloonKind get() const { return kind_; }
  void set(BalloonKind kind) { kind_ = kind; }

 private:
  std::unique_lock<std::mutex> lock_;
  BalloonKind& kind_;
};
BalloonKindLock lock_balloon_kind();

// "TaskbarCreated" as registered once the window exists; 0 before.
std::uint32_t taskbar_created_message();
void set_taskbar_created_message(std::uint32_t message);

// The text cut to at most `units` UTF-16 units at a code point's end, so a surrogate pair is
// never split.
std::string cut_to_utf16_units(std::string_view utf8, std::size_t units);

// The icon group for the taskbar's theme: 3 for a light one ("SystemUsesLightTheme" is "1"),
// else 2; the application icon, then the system's, when a group cannot be loaded.
IconChoice tray_icon_choice();
// Adds or refreshes the tray icon.
void update_tray_icon(NotifyIconOp op);
// Whether a WM_SETTINGCHANGE text says the taskbar colours changed.
bool is_immersive_color_set(std::string_view text);

// Unregisters and registers the three hot keys from the settings; a combination another
// program holds is logged as "hotkey {} is taken by another app".
void register_hotkeys();

// A balloon on the tray icon, its texts cut to the icon record's room.
void show_balloon(std::string_view title, std::string_view text);
// The balloon of a newer version, once the window exists; a click on it opens the download
// page.
void show_update_balloon(std::string_view title, std::string_view text);

// Flips hide_goals in the shared settings (saved) and sends Refresh.
void toggle_hide_goals(AppState& state);
// Counts or flips one resolution line of the shared Store and saves it.
Status toggle_tray_resolution(AppState& state, std::string_view line_id);

// The 30-second check: reminders, timed rotation, the day's redraw.
void scheduler_tick();

// The window procedure: clicks, hot keys, the hand-off, the timer and system notifications.
std::intptr_t tray_window_proc(MessageWindow& window, const Message& message);

}  // namespace vt
