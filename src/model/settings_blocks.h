// The five small records nested in Settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/enum_types.h"

namespace vt {

// Groups related preferences into plain values that Settings embeds, directly or inside one
// another, each with its own defaults and memberwise equality. The key combinations are kept as
// text and are not parsed here.
struct Hotkeys {
  std::string next = "Ctrl+Alt+N";
  std::string prev = "Ctrl+Alt+B";
  std::string hide_goals = "Ctrl+Alt+H";

  friend bool operator==(const Hotkeys&, const Hotkeys&) = default;
};

// A default profile is managed, in full mode, and has no template of its own.
struct MonitorProfile {
  bool managed = true;
  ContentMode mode = ContentMode::Full;
  std::optional<Template> template_;  // JSON key "template"; absent: the wallpaper's template

  friend bool operator==(const MonitorProfile&, const MonitorProfile&) = default;
};

struct Show {
  bool year = true;
  bool month = true;
  bool week = true;
  bool time_left = true;
  bool done = true;
  bool counts = true;

  friend bool operator==(const Show&, const Show&) = default;
};

// Note the order: week first.
struct Remind {
  // The order differs from Show: the list {true, false, false} turns on week here, but year there.
  bool week = true;
  bool month = true;
  bool year = true;

  friend bool operator==(const Remind&, const Remind&) = default;
};

// Show and Remind nest here, so their defaults, all true, are part of this record's.
struct ResolutionSettings {
  bool enabled = true;
  Style style = Style::List;
  std::uint32_t size_px = 15;
  Monitors monitors = Monitors::Primary;
  bool carry_over = true;
  bool screensaver = false;
  Show show;
  Remind remind;

  friend bool operator==(const ResolutionSettings&, const ResolutionSettings&) = default;
};

}  // namespace vt
