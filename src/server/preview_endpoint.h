// "/api/preview": what one monitor's wallpaper would look like, drawn small for the settings
// page from the saved settings or the page's unsaved ones. It changes nothing: no file, no
// wallpaper, no shared record; no lock is held while it draws.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/civil_date.h"
#include "desktop/desktop_monitor.h"
#include "model/json_reader.h"
#include "model/settings.h"
#include "model/store.h"
#include "render/scene.h"
#include "server/api_reply.h"
#include "server/app_access.h"

namespace vt {

inline constexpr std::uint32_t kPreviewDefaultWidth = 640;
inline constexpr std::uint32_t kPreviewMinWidth = 160;
inline constexpr std::uint32_t kPreviewMaxWidth = 1280;

// Used when the desktop lists no monitor: "preview", 1920 x 1080, work area 1920 x 1040, primary.
DesktopMonitor preview_placeholder_monitor();

// The monitor the query names when it is listed, else the primary one, else the first, else the
// placeholder; with its slot: its position among the managed monitors, so that it shows what
// its wallpaper shows (the listed position for a monitor that is not managed).
struct PreviewMonitor {
  DesktopMonitor monitor;
  std::uint64_t slot = 0;
};
PreviewMonitor choose_preview_monitor(const std::vector<DesktopMonitor>& monitors,
                                      const Settings& settings,
                                      std::optional<std::string_view> wanted_id);

// The scene of the chosen monitor at its full size: the Store's current history item (or the
// sample quote and photo), the template and look the settings fix when they do not rotate, then
// the query's template, look and layout, the poster sample quote for a poster tile whose quote
// cannot be a poster, and the colours of the final template and look.
Scene preview_scene(const Settings& settings, const Store& store,
                    const std::vector<DesktopMonitor>& monitors, std::string_view query,
                    CivilDate today);

// The query's w: digits with at most one leading '+', within 32 bits; 640 when absent or not
// read so, else clamped to 160..1280.
std::uint32_t preview_width(std::optional<std::string_view> w);

// The scene shrunk to the width: height rounded half away from zero, work area cut toward zero.
void scale_scene_to_width(Scene& scene, std::uint32_t width);

// The whole request: settings from the body's "settings" member or the saved ones, the picture
// drawn at the wanted width, PNG bytes.
ApiReply preview_reply(AppAccess& app, std::string_view query, const Json& body);

}  // namespace vt
