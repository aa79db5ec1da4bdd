// How every handler changes the shared records: the Store changed and saved under its own lock,
// a failed save kept in memory, logged, and handed back so the reply can warn about it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/store.h"
#include "server/api_reply.h"
#include "server/app_access.h"

namespace vt {

// Runs the change with the Store lock held; when it gives true the Store is saved before the
// lock goes. A failed save is logged as "save store: {:#}" and that text is given back (the
// change stays in memory and reaches the disk with the next save that works).
std::optional<std::string> change_shared_store(AppAccess& app,
                                               const std::function<bool(Store&)>& change);

// The Store saved through the application's writer (lock held by the caller); the logged
// warning on failure as above.
std::optional<std::string> save_shared_store(AppAccess& app, const Store& store);

// A copy of the shared Store and of the shared Settings, each under its lock alone.
Store copy_shared_store(AppAccess& app);
Settings copy_shared_settings(AppAccess& app);

void log_line(AppAccess& app, std::string_view line);

// The reply with "warning": text added to its object when there is a warning.
ApiReply with_warning(ApiReply reply, const std::optional<std::string>& warning);

// "{path} is not in this build": the answer of a part the running program lacks.
ApiReply not_in_build(std::string_view what);

}  // namespace vt
