/*
 * Replays queued menu choices and records each menu passed to track(), with one mutex guarding
 * both lists so that different threads may queue, track and inspect.
 */
#include "platform/popup_menu.h"

namespace vt {

void ScriptedMenuPresenter::choose(std::uint32_t id) {
  std::lock_guard lock(mutex_);
  choices_.push_back(id);
}

std::uint32_t ScriptedMenuPresenter::track(const PopupMenu& menu) {
  std::lock_guard lock(mutex_);
  shown_.push_back(menu);
  // The menu is recorded even when no choice is left.
  if (choices_.empty()) return 0;
  const std::uint32_t id = choices_.front();
  choices_.pop_front();
  return id;
}

std::vector<PopupMenu> ScriptedMenuPresenter::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

}  // namespace vt
