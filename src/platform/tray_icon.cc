#include "platform/tray_icon.h"

namespace vt {

bool TrayIconModel::shell_notify_icon(NotifyIconOp op, const NotifyIconData& data) {
  std::lock_guard lock(mutex_);
  calls_.push_back(NotifyIconCall{op, data});
  return true;
}

std::vector<NotifyIconCall> TrayIconModel::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

bool TrayIconModel::shown(std::uint32_t id) const {
  std::lock_guard lock(mutex_);
  bool on = false;
  for (const auto& call : calls_) {
    if (call.data.id != id) continue;
    if (call.op == NotifyIconOp::kAdd) on = true;
    if (call.op == NotifyIconOp::kDelete) on = false;
  }
  return on;
}

TrayIconModel& tray_icon_model() {
  // Never destroyed: the UI thread may still use it while the process ends.
  static auto* model = new TrayIconModel;
  return *model;
}

}  // namespace vt
