#include "platform/x11/x11_notices.h"

#include <poll.h>

#include <system_error>
#include <thread>

#include "platform/window.h"
#include "platform/x11/x11_display.h"

// Xlib last: its macros (Status, None, Bool) would rename our own words.
// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#undef Status
// clang-format on

namespace vt {
namespace {

void read_events(XDisplayPtr display, MessageWindow* window) {
  Display* d = display.get();
  const Window root = DefaultRootWindow(d);
  int randr_event = 0;
  int randr_error = 0;
  const bool randr = XRRQueryExtension(d, &randr_event, &randr_error) != 0;
  if (randr) {
    XRRSelectInput(d, root,
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  }
  // The program's own root properties (the pictures, the root pixmap) change on every set;
  // only the work area counts.
  const Atom workarea = XInternAtom(d, "_NET_WORKAREA", False);
  XSelectInput(d, root, PropertyChangeMask);
  XFlush(d);
  const int fd = ConnectionNumber(d);
  for (;;) {
    while (XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      if (event.type == PropertyNotify) {
        if (event.xproperty.atom == workarea) {
          window->notify(make_message(WM_SETTINGCHANGE, SPI_SETWORKAREA));
        }
      } else if (randr && (event.type == randr_event + RRScreenChangeNotify ||
                           event.type == randr_event + RRNotify)) {
        // As on Windows: the depth, and the screen's size in the two halves of lParam.
        XRRUpdateConfiguration(&event);
        const int screen = DefaultScreen(d);
        const auto size = static_cast<std::intptr_t>(
            (static_cast<std::uint32_t>(DisplayHeight(d, screen)) & 0xFFFF) << 16 |
            (static_cast<std::uint32_t>(DisplayWidth(d, screen)) & 0xFFFF));
        window->notify(make_message(WM_DISPLAYCHANGE,
                                    static_cast<std::uintptr_t>(DefaultDepth(d, screen)), size));
      }
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, -1) > 0 && (p.revents & (POLLERR | POLLHUP)) != 0) return;
  }
}

}  // namespace

bool watch_x11_notices(const std::string& display_name, MessageWindow& window) {
  XDisplayPtr display = open_x_display(display_name);
  if (!display) return false;
  try {
    std::thread(read_events, std::move(display), &window).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

}  // namespace vt
