// One active monitor as the desktop reports it.
#pragma once

#include <cstdint>
#include <string>

namespace vt {

struct DesktopMonitor {
  std::string id;           // the monitor's device path; the key of monitor profiles
  std::uint64_t index = 0;  // position in the monitor list, counting only monitors kept
  std::int32_t left = 0;    // top-left corner in desktop coordinates
  std::int32_t top = 0;
  std::int32_t width = 1;  // at least 1
  std::int32_t height = 1;
  std::int32_t work_x = 0;  // the work area's offset from the monitor's top-left corner
  std::int32_t work_y = 0;
  std::int32_t work_width = 0;  // never negative
  std::int32_t work_height = 0;
  bool primary = false;

  friend bool operator==(const DesktopMonitor&, const DesktopMonitor&) = default;
};

}  // namespace vt
