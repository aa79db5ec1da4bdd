/*
 * Runs changes to the shared Store and copies the shared records through the hooks in AppAccess.
 * change_shared_store makes the change and the save inside one with_store call, so both fall under
 * the same lock. A failed save turns into text that is logged, returned, and can be put into the
 * JSON reply by with_warning.
 */
#include "server/store_change.h"

#include <fmt/format.h>

#include "model/app_log.h"
#include "model/data_files.h"
#include "model/settings_json.h"

namespace vt {

std::optional<std::string> save_shared_store(AppAccess& app, const Store& store) {
  const Status saved = app.save_store ? app.save_store(store) : vt::save_store(store);
  if (saved) return std::nullopt;
  std::string warning = fmt::format("save store: {:#}", saved.error());
  log_line(app, warning);
  return warning;
}

std::optional<std::string> change_shared_store(AppAccess& app,
                                               const std::function<bool(Store&)>& change) {
  std::optional<std::string> warning;
  app.with_store([&](Store& store) {
    // A change that gives false skips the save, so no warning can come of it.
    if (change(store)) warning = save_shared_store(app, store);
  });
  return warning;
}

Store copy_shared_store(AppAccess& app) {
  if (app.copy_store) return app.copy_store();
  Store copy;
  // With neither hook set, the caller gets a default-constructed Store, not a failure.
  if (app.with_store) app.with_store([&](Store& store) { copy = clone_store(store); });
  return copy;
}

Settings copy_shared_settings(AppAccess& app) {
  if (app.copy_settings) return app.copy_settings();
  Settings copy = default_settings();
  if (app.with_settings) app.with_settings([&](Settings& s) { copy = clone_settings(s); });
  return copy;
}

void log_line(AppAccess& app, std::string_view line) {
  if (app.log) {
    app.log(line);
  } else {
    append_log(line);
  }
}

ApiReply with_warning(ApiReply reply, const std::optional<std::string>& warning) {
  // Replies that are not JSON objects pass through unchanged, without the warning.
  if (warning && reply.kind == ApiReply::Kind::kJson && reply.json.is_object())
    reply.json["warning"] = *warning;
  return reply;
}

ApiReply not_in_build(std::string_view what) {
  return ApiReply::of_error(Error(std::string(what) + " is not in this build"));
}

}  // namespace vt
