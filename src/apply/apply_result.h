// What one wallpaper change did: the pictures it set and how long it took.
#pragma once

#include <string>
#include <vector>

namespace vt {

__extension__ typedef unsigned __int128 ApplyMillis;

// One monitor's new picture: the monitor id as the desktop reported it and the PNG's full path.
struct AppliedPicture {
  std::string monitor_id;
  std::string path;

  friend bool operator==(const AppliedPicture&, const AppliedPicture&) = default;
};

struct ApplyResult {
  // Milliseconds from the start of the step to its end; 0 when the clock went backwards.
  ApplyMillis elapsed_ms = 0;
  // In the order the monitors were drawn.
  std::vector<AppliedPicture> pictures;
};

}  // namespace vt
