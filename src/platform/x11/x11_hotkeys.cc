#include "platform/x11/x11_hotkeys.h"

#include <poll.h>

#include <system_error>
#include <thread>

#include "platform/window.h"

// Xlib last: its macros (Status, None, Bool) would rename our own words.
// clang-format off
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef Status
// clang-format on

namespace vt {
namespace {

// The key of a virtual-key code as parse_hotkey gives it: letters, digits, F1 to F12.
KeySym keysym_of(std::uint32_t key) {
  if (key >= 'A' && key <= 'Z') return XK_a + (key - 'A');
  if (key >= '0' && key <= '9') return XK_0 + (key - '0');
  if (key >= 0x70 && key <= 0x7B) return XK_F1 + (key - 0x70);
  return NoSymbol;
}

unsigned x_modifiers(std::uint32_t modifiers) {
  unsigned mask = 0;
  if (modifiers & MOD_ALT) mask |= Mod1Mask;
  if (modifiers & MOD_CONTROL) mask |= ControlMask;
  if (modifiers & MOD_SHIFT) mask |= ShiftMask;
  if (modifiers & MOD_WIN) mask |= Mod4Mask;
  return mask;
}

// The modifier bit Num Lock sets on this server (Mod2 on most).
unsigned num_lock_mask(Display* d) {
  const KeyCode num_lock = XKeysymToKeycode(d, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(d);
  unsigned mask = 0;
  if (map != nullptr && num_lock != 0) {
    for (int m = 0; m < 8 && mask == 0; ++m) {
      for (int k = 0; k < map->max_keypermod; ++k) {
        if (map->modifiermap[m * map->max_keypermod + k] == num_lock) {
          mask = 1u << m;
          break;
        }
      }
    }
  }
  if (map != nullptr) XFreeModifiermap(map);
  return mask;
}

HotkeyBinding without_norepeat(HotkeyBinding b) {
  b.modifiers &= ~MOD_NOREPEAT;
  return b;
}

}  // namespace

X11Hotkeys::X11Hotkeys(XDisplayPtr display) : display_(std::move(display)) {
  num_lock_ = num_lock_mask(display_.get());
  // Held keys repeat as presses alone, so a held combination fires once.
  XkbSetDetectableAutoRepeat(display_.get(), True, nullptr);
}

X11Hotkeys* X11Hotkeys::open(const std::string& display_name) {
  XDisplayPtr display = open_x_display(display_name);
  if (!display) return nullptr;
  auto* hotkeys = new X11Hotkeys(std::move(display));
  try {
    std::thread([hotkeys] { hotkeys->read_events(); }).detach();
  } catch (const std::system_error&) {
    delete hotkeys;
    return nullptr;
  }
  return hotkeys;
}

void X11Hotkeys::ungrab(const Grab& grab) {
  Display* d = display_.get();
  const Window root = DefaultRootWindow(d);
  for (const unsigned extra : {0u, unsigned{LockMask}, num_lock_, LockMask | num_lock_}) {
    XUngrabKey(d, grab.keycode, grab.modifiers | extra, root);
  }
}

bool X11Hotkeys::register_hotkey(MessageWindow* window, int id, HotkeyBinding binding) {
  std::lock_guard lock(mutex_);
  if (grabs_.contains(id)) return false;
  for (const auto& [other, grab] : grabs_) {
    if (without_norepeat(grab.binding) == without_norepeat(binding)) return false;
  }
  Display* d = display_.get();
  const KeySym sym = keysym_of(binding.key);
  const KeyCode keycode = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
  if (keycode == 0) return false;
  Grab grab{window, binding, keycode, x_modifiers(binding.modifiers), false};
  XErrorTrap trap(d);
  const Window root = DefaultRootWindow(d);
  for (const unsigned extra : {0u, unsigned{LockMask}, num_lock_, LockMask | num_lock_}) {
    XGrabKey(d, keycode, grab.modifiers | extra, root, False, GrabModeAsync, GrabModeAsync);
  }
  if (trap.sync()) {
    // Another client holds it: give back the variants that were taken.
    ungrab(grab);
    trap.clear();
    return false;
  }
  grabs_[id] = grab;
  return true;
}

bool X11Hotkeys::unregister_hotkey(int id) {
  std::lock_guard lock(mutex_);
  const auto it = grabs_.find(id);
  if (it == grabs_.end()) return false;
  XErrorTrap trap(display_.get());
  ungrab(it->second);
  grabs_.erase(it);
  return true;
}

void X11Hotkeys::read_events() {
  Display* d = display_.get();
  const int fd = ConnectionNumber(d);
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type != KeyPress && event.type != KeyRelease) continue;
        const unsigned state = event.xkey.state & ~(LockMask | num_lock_);
        for (auto& [id, grab] : grabs_) {
          if (static_cast<int>(event.xkey.keycode) != grab.keycode) continue;
          if (event.type == KeyRelease) {
            grab.held = false;
          } else if (state == grab.modifiers && !grab.held) {
            grab.held = (grab.binding.modifiers & MOD_NOREPEAT) != 0;
            if (grab.window != nullptr) {
              grab.window->post(make_message(WM_HOTKEY, static_cast<std::uintptr_t>(id)));
            }
          }
        }
      }
    }
    // Replies read by a registration on another thread leave their events queued, so the
    // queue is looked at again now and then even when the socket stays quiet.
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) > 0 && (p.revents & (POLLERR | POLLHUP)) != 0) return;
  }
}

}  // namespace vt
