// The notification-area icon. This platform has no notification area: the icon calls go to a
// model that records them, which the tray window and the tests read. Nothing is drawn.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vt {

enum class NotifyIconOp : std::uint8_t { kAdd, kModify, kDelete };

// The tray callback's events, in the low word of lParam.
inline constexpr std::uint32_t WM_CONTEXTMENU = 0x007B;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::uint32_t NIN_BALLOONUSERCLICK = 0x0405;

// SM_CXSMICON and SM_CXICON of a 100 % display.
inline constexpr int kSmallIconSize = 16;
inline constexpr int kLargeIconSize = 32;

// An icon of the executable's resources at a size; group 0 is the system's application icon.
struct IconChoice {
  int group = 0;
  int size = 0;

  friend bool operator==(const IconChoice&, const IconChoice&) = default;
};

// The fields of one Shell_NotifyIcon call that this program fills. A balloon call (NIF_INFO
// only) carries the balloon's title, text and icon and nothing else.
struct NotifyIconData {
  std::uint32_t id = 0;
  std::uint32_t callback_message = 0;
  IconChoice icon;
  std::string tip;
  bool balloon = false;
  std::string balloon_title;
  std::string balloon_text;
  IconChoice balloon_icon;

  friend bool operator==(const NotifyIconData&, const NotifyIconData&) = default;
};

struct NotifyIconCall {
  NotifyIconOp op = NotifyIconOp::kAdd;
  NotifyIconData data;

  friend bool operator==(const NotifyIconCall&, const NotifyIconCall&) = default;
};

class TrayIconModel {
 public:
  // What the log says once: no icon is shown on this platform.
  static constexpr const char* kNotice =
      "tray icon: this desktop has no notification area here; the icon and its balloons are "
      "not shown";

  // Records the call; true like the system's answer.
  bool shell_notify_icon(NotifyIconOp op, const NotifyIconData& data);
  // LoadImageW of an icon group at a size: true unless the group was made missing.
  bool load_icon(int group, int size) const;
  void set_missing_groups(std::set<int> groups);

  std::vector<NotifyIconCall> calls() const;
  void clear_calls();
  // Whether an icon with the id is shown after the calls so far.
  bool shown(std::uint32_t id) const;

 private:
  mutable std::mutex mutex_;
  std::vector<NotifyIconCall> calls_;
  std::set<int> missing_;
};

// The process's one model.
TrayIconModel& tray_icon_model();

}  // namespace vt
