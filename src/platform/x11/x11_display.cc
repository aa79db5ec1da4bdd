/*
 * Opens X connections and routes their errors through one process-wide handler into a map keyed by
 * connection. A trap adds its connection's entry, the handler fills it, and the trap reads it
 * after a sync and removes it at the end. One mutex guards the map for all threads.
 */
#include "platform/x11/x11_display.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <map>
#include <mutex>

namespace vt {
namespace {

std::mutex& trap_mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

// Display → the first error seen on it while a trap watches it.
std::map<Display*, std::optional<int>>& traps() {
  static auto* map = new std::map<Display*, std::optional<int>>;
  return *map;
}

// Keeps the first error, since later ones are often only its consequences.
int record_error(Display* display, XErrorEvent* event) {
  std::lock_guard lock(trap_mutex());
  auto it = traps().find(display);
  if (it != traps().end() && !it->second) it->second = event->error_code;
  return 0;
}

}  // namespace

void XDisplayCloser::operator()(_XDisplay* display) const {
  if (display != nullptr) XCloseDisplay(display);
}

XDisplayPtr open_x_display(const std::string& name) {
  static std::once_flag once;
  // XInitThreads has to run before the process's other Xlib calls, hence before the first open.
  std::call_once(once, [] {
    // Several threads hold connections of their own (worker, settings server, hot keys).
    XInitThreads();
    XSetErrorHandler(record_error);
  });
  const char* chosen = name.empty() ? std::getenv("DISPLAY") : name.c_str();
  if (chosen == nullptr || *chosen == '\0') return nullptr;
  return XDisplayPtr(XOpenDisplay(chosen));
}

XErrorTrap::XErrorTrap(_XDisplay* display) : display_(display) {
  std::lock_guard lock(trap_mutex());
  traps()[display_] = std::nullopt;
}

// Syncing before the erase lets errors still on their way reach this trap.
XErrorTrap::~XErrorTrap() {
  XSync(display_, False);
  std::lock_guard lock(trap_mutex());
  traps().erase(display_);
}

std::optional<int> XErrorTrap::sync() {
  // Done before locking: XSync can run record_error on this thread, which takes the same mutex and
  // would deadlock.
  XSync(display_, False);
  std::lock_guard lock(trap_mutex());
  return traps()[display_];
}

std::optional<std::string> XErrorTrap::sync_text() {
  const auto code = sync();
  if (!code) return std::nullopt;
  return x_error_text(display_, *code);
}

void XErrorTrap::clear() {
  XSync(display_, False);
  std::lock_guard lock(trap_mutex());
  traps()[display_] = std::nullopt;
}

std::string x_error_text(_XDisplay* display, int code) {
  char text[256] = {};
  XGetErrorText(display, code, text, sizeof text);
  return text;
}

}  // namespace vt
