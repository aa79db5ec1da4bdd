// One connection to the X server and the capture of its errors. Xlib's own error handler ends
// the process; the program's handler instead records an error for whoever is watching that
// connection (an XErrorTrap) and drops the rest.
#pragma once

#include <memory>
#include <optional>
#include <string>

struct _XDisplay;

namespace vt {

struct XDisplayCloser {
  void operator()(_XDisplay* display) const;
};
using XDisplayPtr = std::unique_ptr<_XDisplay, XDisplayCloser>;

// The named display, or the one DISPLAY names; null when it is unset, empty or does not answer.
XDisplayPtr open_x_display(const std::string& name = {});

// The first X error of one connection's requests made while the trap lives.
class XErrorTrap {
 public:
  explicit XErrorTrap(_XDisplay* display);
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;
  ~XErrorTrap();

  // Waits for the server to answer every request so far; the error's code, if any came.
  std::optional<int> sync();
  // sync() as a text such as "BadAccess (attempt to access private resource denied)".
  std::optional<std::string> sync_text();
  // Forgets an error already seen.
  void clear();

 private:
  _XDisplay* display_;
};

// Xlib's text for an error code.
std::string x_error_text(_XDisplay* display, int code);

}  // namespace vt
