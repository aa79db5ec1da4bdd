// One monitor's picture described in full: the settings, the store and the chosen history item
// turned into the `Scene` the renderer draws. Never fails: whatever cannot be found falls back.
#pragma once

#include <cstdint>
#include <filesystem>

#include "base/civil_date.h"
#include "desktop/desktop_monitor.h"
#include "model/folders.h"
#include "model/settings.h"
#include "model/store.h"
#include "render/scene.h"

namespace vt {

// The days of the month calendar's window after the first of today's month (the window's last
// day is that first day plus this many).
inline constexpr std::int64_t kCalendarWindowDays = 70;
inline constexpr std::size_t kUpcomingLimit = 5;
inline constexpr std::uint32_t kMaxIconColumns = 4;

// `slot` picks the monitor's quote and background in `item`: slot 0 the item's own, slot j its
// extra entry j when the list is that long, else slot 0's. Starter photos come from `photos_dir`.
Scene build_scene(const Settings& settings, const Store& store, const HistoryItem& item,
                  const DesktopMonitor& monitor, std::uint64_t slot, CivilDate today,
                  const std::filesystem::path& photos_dir = photos_dir());

// The colour group of the scene's own template and look: the white-text group for templates A
// to C, the dark or light poster group by the look for D. Whoever changes a built scene's
// template or look sets it again through here.
void set_scene_colours(Scene& scene);

}  // namespace vt
