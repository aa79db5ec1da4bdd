// Global hot keys of one window. This platform has no desktop backend that could deliver a
// key pressed anywhere, so the registrations go to a model: it keeps them, refuses the
// combinations marked as taken by another program, and a key fires only when a test posts
// WM_HOTKEY.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace vt {

inline constexpr std::uint32_t MOD_ALT = 0x0001;
inline constexpr std::uint32_t MOD_CONTROL = 0x0002;
inline constexpr std::uint32_t MOD_SHIFT = 0x0004;
inline constexpr std::uint32_t MOD_WIN = 0x0008;
inline constexpr std::uint32_t MOD_NOREPEAT = 0x4000;

struct HotkeyBinding {
  std::uint32_t modifiers = 0;
  std::uint32_t key = 0;

  friend auto operator<=>(const HotkeyBinding&, const HotkeyBinding&) = default;
};

class HotkeyModel {
 public:
  // What the log says once: no hot key fires on this platform.
  static constexpr const char* kNotice =
      "hot keys: this desktop delivers no global hot keys to the program; they are registered "
      "but never fire";

  // RegisterHotKey: false when the id is in use or another program holds the combination
  // (MOD_NOREPEAT does not make a combination different).
  bool register_hotkey(int id, HotkeyBinding binding);
  // UnregisterHotKey: false when the id was not registered.
  bool unregister_hotkey(int id);

  // Marks a combination as held by another program.
  void set_taken(HotkeyBinding binding);
  std::map<int, HotkeyBinding> registered() const;

 private:
  mutable std::mutex mutex_;
  std::map<int, HotkeyBinding> registered_;
  std::set<HotkeyBinding> taken_;
};

// The process's one model.
HotkeyModel& hotkey_model();

}  // namespace vt
