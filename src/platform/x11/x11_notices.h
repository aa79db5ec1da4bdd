// What Windows tells every top-level window about the screen, from an X11 display: a RandR
// change of the screen, a CRTC or an output gives WM_DISPLAYCHANGE, and a new _NET_WORKAREA on
// the root window gives WM_SETTINGCHANGE with SPI_SETWORKAREA. Each event is delivered as it
// comes, so one change (RandR reports several events for it) may give several notices.
#pragma once

#include <string>

namespace vt {

class MessageWindow;

// Watches the display on a connection and a thread of its own, for as long as the process
// lives. False when the display does not answer.
bool watch_x11_notices(const std::string& display_name, MessageWindow& window);

}  // namespace vt
