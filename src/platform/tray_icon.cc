/*
 * Records icon calls in arrival order and answers questions from that record; one mutex guards the
 * call list and the missing groups, so threads can share the model.
 */
#include "platform/tray_icon.h"

namespace vt {

bool TrayIconModel::shell_notify_icon(NotifyIconOp op, const NotifyIconData& data) {
  std::lock_guard lock(mutex_);
  calls_.push_back(NotifyIconCall{op, data});
  return true;
}

bool TrayIconModel::load_icon(int group, int /*size*/) const {
  std::lock_guard lock(mutex_);
  return !missing_.contains(group);
}

void TrayIconModel::set_missing_groups(std::set<int> groups) {
  std::lock_guard lock(mutex_);
  missing_ = std::move(groups);
}

std::vector<NotifyIconCall> TrayIconModel::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void TrayIconModel::clear_calls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

// Replays the calls for this id, the last add or delete deciding: add, delete, add gives true. A
// modify changes nothing, and after clear_calls the answer is false.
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
