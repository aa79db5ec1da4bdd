// How Windows starts a screen saver: "/s" to show it, "/p {window}" to draw into the preview
// pane of the screen-saver dialog, "/c" (or the ".scr" file alone) to configure it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vt {

enum class SaverModeKind : std::uint8_t { Show, Preview, Configure };

struct SaverMode {
  SaverModeKind kind = SaverModeKind::Show;
  std::int64_t parent = 0;  // the preview's parent window; 0 when missing or unreadable

  friend bool operator==(const SaverMode&, const SaverMode&) = default;
};

// The mode the arguments (program path first) ask for; none when this is no saver launch.
std::optional<SaverMode> parse_saver_command_line(std::span<const std::string> args);

}  // namespace vt
