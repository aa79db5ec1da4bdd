/*
 * Keeps hot-key registrations in memory under a mutex, refusing an id already in use and a
 * combination already held here or marked as taken. Combinations are compared without
 * MOD_NOREPEAT, so 0x4002 and 0x0002 with the same key clash.
 */
#include "platform/hotkeys.h"

namespace vt {
namespace {

HotkeyBinding without_norepeat(HotkeyBinding b) {
  b.modifiers &= ~MOD_NOREPEAT;
  return b;
}

}  // namespace

bool HotkeyModel::register_hotkey(MessageWindow*, int id, HotkeyBinding binding) {
  std::lock_guard lock(mutex_);
  if (registered_.contains(id) || taken_.contains(without_norepeat(binding))) return false;
  // Held bindings keep their MOD_NOREPEAT bit for registered() to show, so both sides are
  // stripped.
  for (const auto& [other, held] : registered_) {
    if (without_norepeat(held) == without_norepeat(binding)) return false;
  }
  registered_[id] = binding;
  return true;
}

bool HotkeyModel::unregister_hotkey(int id) {
  std::lock_guard lock(mutex_);
  return registered_.erase(id) > 0;
}

void HotkeyModel::set_taken(HotkeyBinding binding) {
  std::lock_guard lock(mutex_);
  taken_.insert(without_norepeat(binding));
}

std::map<int, HotkeyBinding> HotkeyModel::registered() const {
  std::lock_guard lock(mutex_);
  return registered_;
}

HotkeyModel& hotkey_model() {
  static auto* model = new HotkeyModel;
  return *model;
}

}  // namespace vt
