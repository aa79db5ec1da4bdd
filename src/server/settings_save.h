// "/api/settings": the page's whole record put in force. The screen saver is configured first
// when its settings changed, "settings.json" is written before anything takes effect (a
// screen-saver change is undone when it cannot be), then the shared Settings are replaced, the
// shell entries that changed follow, the tray hears of changed hot keys, and the worker redraws.
#pragma once

#include "model/json_reader.h"
#include "server/api_reply.h"
#include "server/app_access.h"

namespace vt {

ApiReply settings_save_reply(AppAccess& app, const Json& body);

}  // namespace vt
