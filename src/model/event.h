// One dated goal, deadline or event of the user's calendar.
#pragma once

#include <optional>
#include <string>

#include "model/enum_types.h"

namespace vt {

struct Event {
  std::string id;
  std::string title;
  std::string date;  // "%Y-%m-%d", stored unchanged
  std::optional<std::string> end_date;
  EventKind kind = EventKind::Goal;
  std::optional<std::string> colour;
  Recurrence recurrence = Recurrence::None;
  bool show_on_wallpaper = true;
  bool focus = false;
  bool done = false;

  friend bool operator==(const Event&, const Event&) = default;
};

}  // namespace vt
