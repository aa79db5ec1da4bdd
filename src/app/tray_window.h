// The hidden window's procedure and the process-wide values the window reads.
#pragma once

#include <cstdint>

#include "platform/tray_icon.h"
#include "platform/window.h"

namespace vt {

// The tray icon's id on the window and the message its clicks come back as.
inline constexpr std::uint32_t kTrayIconId = 1;
inline constexpr std::uint32_t kTrayCallbackMessage = WM_APP + 1;
// Posted by the settings save when a hot-key text changed: the keys are registered again.
inline constexpr std::uint32_t kHotkeysChangedMessage = WM_APP + 2;
inline constexpr const char* kTrayTip = "Vistane: click for the next wallpaper";
// The timer of the 30-second check.
inline constexpr std::uintptr_t kCheckTimerId = 1;

// "TaskbarCreated" as registered once the window exists; 0 before.
std::uint32_t taskbar_created_message();
void set_taskbar_created_message(std::uint32_t message);

// Adds or refreshes the tray icon.
void update_tray_icon(NotifyIconOp op);

// The 30-second check. It comes with the tray menu and hot keys; until then a tick does
// nothing.
void scheduler_tick();

// The window procedure: the hand-off, the window's end and the timer.
std::intptr_t tray_window_proc(MessageWindow& window, const Message& message);

}  // namespace vt
