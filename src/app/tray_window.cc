#include "app/tray_window.h"

#include <atomic>

#include "app/handoff.h"

namespace vt {
namespace {

std::atomic<std::uint32_t> g_taskbar_created{0};

}  // namespace

std::uint32_t taskbar_created_message() { return g_taskbar_created.load(); }
void set_taskbar_created_message(std::uint32_t message) { g_taskbar_created.store(message); }

void update_tray_icon(NotifyIconOp op) {
  NotifyIconData data;
  data.id = kTrayIconId;
  data.callback_message = kTrayCallbackMessage;
  data.icon_group = 2;
  data.tip = kTrayTip;
  tray_icon_model().shell_notify_icon(op, data);
}

void scheduler_tick() {
  // Nothing yet: the rotation, the reminders and the daily redraw are decided here once the
  // check is built.
}

std::intptr_t tray_window_proc(MessageWindow& window, const Message& message) {
  switch (message.message) {
    case WM_COPYDATA:
      return receive_handoff(message.copy_data.get());
    case WM_DESTROY:
      window.post_quit_message(0);
      return 0;
    case WM_TIMER:
      scheduler_tick();
      return 0;
    default:
      return 0;
  }
}

}  // namespace vt
