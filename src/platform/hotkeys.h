// Global hot keys of one window: RegisterHotKey and UnregisterHotKey. On an X11 display they
// are grabbed for real (x11/x11_hotkeys.h); without one the registrations go to a model: it
// keeps them, refuses the combinations marked as taken by another program, and a key fires
// only when a test posts WM_HOTKEY.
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

class MessageWindow;

class GlobalHotkeys {
 public:
  virtual ~GlobalHotkeys() = default;

  // RegisterHotKey: a press of the combination posts WM_HOTKEY with the id to the window.
  // False when the id is in use or another program holds the combination (MOD_NOREPEAT does
  // not make a combination different).
  virtual bool register_hotkey(MessageWindow* window, int id, HotkeyBinding binding) = 0;
  // UnregisterHotKey: false when the id was not registered.
  virtual bool unregister_hotkey(int id) = 0;
  // What the log says once when the hot keys are first registered; none: nothing to say.
  virtual const char* notice() const { return nullptr; }
};

class HotkeyModel final : public GlobalHotkeys {
 public:
  // What the log says once: no hot key fires on this platform.
  static constexpr const char* kNotice =
      "hot keys: this desktop delivers no global hot keys to the program; they are registered "
      "but never fire";

  bool register_hotkey(MessageWindow* window, int id, HotkeyBinding binding) override;
  bool unregister_hotkey(int id) override;
  const char* notice() const override { return kNotice; }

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

// The hot keys of this process's desktop: grabbed on the X11 display when the desktop is one
// (see desktop_platform.h), else the model.
GlobalHotkeys& process_hotkeys();

}  // namespace vt
