// The notification-area icon. This platform has no notification area: the icon calls go to a
// model that records them, which the tray window and the tests read.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vt {

enum class NotifyIconOp : std::uint8_t { kAdd, kModify, kDelete };

// The fields of one Shell_NotifyIcon call that this program fills.
struct NotifyIconData {
  std::uint32_t id = 0;
  std::uint32_t callback_message = 0;
  int icon_group = 0;  // 0: the system's application icon
  std::string tip;
  std::string balloon_title;
  std::string balloon_text;

  friend bool operator==(const NotifyIconData&, const NotifyIconData&) = default;
};

struct NotifyIconCall {
  NotifyIconOp op = NotifyIconOp::kAdd;
  NotifyIconData data;

  friend bool operator==(const NotifyIconCall&, const NotifyIconCall&) = default;
};

class TrayIconModel {
 public:
  // Records the call; true like the system's answer.
  bool shell_notify_icon(NotifyIconOp op, const NotifyIconData& data);

  std::vector<NotifyIconCall> calls() const;
  // Whether an icon with the id is shown after the calls so far.
  bool shown(std::uint32_t id) const;

 private:
  mutable std::mutex mutex_;
  std::vector<NotifyIconCall> calls_;
};

// The process's one model.
TrayIconModel& tray_icon_model();

}  // namespace vt
