// The whole state of the simulated desktop, as "desktop.json" holds it: the monitors, the
// wallpaper position, the screen-saver values, the current user's registry and the failures a
// test or a person asks it to give.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "platform/desktop_wallpaper.h"
#include "platform/registry.h"

namespace vt {

struct SimMonitor {
  std::optional<std::string> device_path;  // null: the wallpaper object reports a null path
  std::string device_name;
  Rect rect;
  Rect work;
  bool primary = false;
  std::optional<std::string> wallpaper;  // null: no picture
};

struct SimRegKey {
  std::string path;  // as first written, as are the value names
  std::vector<std::pair<std::string, RegValue>> values;
};

// One injected failure of a call: its code for every target, or per target (a monitor's
// device path; for GetMonitorDevicePathAt the index as decimal text).
struct SimFailure {
  std::optional<std::uint32_t> all;
  std::map<std::string, std::uint32_t> per_target;
};

// A registry write that fails: every value of the key, or only the named one.
struct SimRegWriteFailure {
  std::string key;
  std::optional<std::string> value;
};

struct SimState {
  std::vector<SimMonitor> monitors;
  std::int32_t position = 4;  // Fill
  bool screen_saver_active = false;
  std::uint32_t screen_saver_timeout = 600;
  // Each set picture is also copied into $APPDATA/Microsoft/Windows/Themes, as Windows does.
  bool transcode = false;
  std::vector<SimRegKey> registry;
  std::map<std::string, SimFailure> failures;  // by call name
  std::vector<SimRegWriteFailure> registry_write_failures;
  // The screen saver's scripted session (cursor, keys, preview parents, input), as JSON text;
  // read by the saver's display stand-in and kept here as it is.
  std::optional<std::string> saver;
};

// The state of a first use: one 1920x1080 primary monitor whose work area leaves 40 pixels for
// the taskbar, no wallpaper, position Fill, the saver off after 600 seconds, an empty registry.
SimState default_sim_state();

// The call names that can be told to fail.
const std::vector<std::string_view>& sim_failure_calls();

// Reads the text of "desktop.json"; the error names the member that is wrong.
Result<SimState> parse_sim_state(std::string_view text);
// Pretty JSON, two-space indent, members in a fixed order.
std::string sim_state_text(const SimState& state);

}  // namespace vt
