// The answer to "/api/state": everything the settings page shows besides its own draft, made
// afresh at every call from copies of the shared records. It never fails: every part that can
// has a fall-back (no monitors, no photos, a count of 0, null).
#pragma once

#include <optional>
#include <vector>

#include "content/photos.h"
#include "desktop/desktop_monitor.h"
#include "model/json_reader.h"
#include "model/settings.h"
#include "model/store.h"
#include "server/app_access.h"

namespace vt {

Json build_state_reply(const AppAccess& app);

// One object per monitor in list order: id, index, w, h, primary, its profile (the saved one,
// else managed with mode "full" on the primary monitor and "quote" elsewhere) and the number
// of characters of the quote it shows now, asterisks not counted.
Json monitors_state_json(const std::vector<DesktopMonitor>& monitors, const Settings& settings,
                         const HistoryItem* current, const Store& store,
                         const Clock& clock = system_clock());

// One object per starter photo: id, title, credit (or null), pack, license_url, page.
Json photos_state_json(const std::vector<PhotoEntry>& photos);

// The nine poster looks as {"id", "name"}.
Json looks_state_json();

}  // namespace vt
