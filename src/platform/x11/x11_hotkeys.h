// Global hot keys on an X11 display: each combination is grabbed on the root window (also with
// Caps Lock and Num Lock on, which X11 counts as modifiers), and a thread of its own reads the
// presses and posts WM_HOTKEY to the window that registered it. A combination another client
// holds (BadAccess) is refused, as Windows refuses a hot key another program registered.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/hotkeys.h"
#include "platform/x11/x11_display.h"

namespace vt {

class X11Hotkeys final : public GlobalHotkeys {
 public:
  // None when the display does not answer. The reading thread lives as long as the process.
  static X11Hotkeys* open(const std::string& display_name);

  bool register_hotkey(MessageWindow* window, int id, HotkeyBinding binding) override;
  bool unregister_hotkey(int id) override;

 private:
  struct Grab {
    MessageWindow* window = nullptr;
    HotkeyBinding binding;
    int keycode = 0;
    unsigned modifiers = 0;  // X11 modifier mask, without Caps Lock and Num Lock
    bool held = false;       // pressed and not yet released: auto-repeat does not fire again
  };

  explicit X11Hotkeys(XDisplayPtr display);
  void read_events();
  void ungrab(const Grab& grab);

  std::mutex mutex_;
  XDisplayPtr display_;
  unsigned num_lock_ = 0;
  std::map<int, Grab> grabs_;
};

}  // namespace vt
