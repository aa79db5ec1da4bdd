/*
 * Gives the settings server its access to the running application. app_access fills a record of
 * callbacks over the shared state, and open_settings_page hands the server a handler that routes
 * each request through that record. Reads return copies, and changes run as a function inside the
 * state's own with().
 */
#include "app/settings_page.h"

#include <memory>

#include "app/app_state.h"
#include "app/tray_platform.h"
#include "app/tray_window.h"
#include "doctor/doctor.h"
#include "model/data_files.h"
#include "server/api_routes.h"
#include "server/desktop_access.h"
#include "server/settings_server.h"
#include "update/update_check.h"

namespace vt {

// The callbacks and the fonts pointer refer to the state without owning it, so the state must
// outlive the record.
AppAccess app_access(AppState& state) {
  AppAccess access;
  access.copy_settings = [&state] { return copy_settings(state); };
  access.copy_store = [&state] {
    return state.store.with([](const Store& s) { return clone_store(s); });
  };
  access.status = [&state] { return state.status.get(); };
  access.send_worker_command = [&state](WorkerRequest request) {
    // The cast carries the number over unchanged, so both enums must keep the same values for the
    // same commands.
    send_worker_command(state, static_cast<WorkerCommand>(request));
  };
  access.with_store = [&state](const std::function<void(Store&)>& work) {
    state.store.with([&](Store& s) { work(s); });
  };
  access.with_settings = [&state](const std::function<void(Settings&)>& work) {
    state.settings.with([&](Settings& s) { work(s); });
  };
  access.fonts = &state.fonts;
  access.hotkeys_changed = [&state] {
    // Posted as a message so that the window's own thread takes it up, not the server's.
    if (MessageWindow* window = state.tray_window.load())
      window->post(make_message(kHotkeysChangedMessage));
  };
  access.update_available_version = [] { return update_available_version(); };
  access.open_web_page = [](std::string_view page) {
    if (auto number = web_page_number(page)) open_web_page(*number);
  };
  access.check_updates_now = [] { return check_updates_now(); };
  // The page's run: no apply, and the application's own fonts.
  access.run_doctor = [&state] { return run_doctor(true, &state.fonts); };
  add_desktop_facts(access);
  add_shell_entries(access);
  add_screen_saver(access);
  return access;
}

void open_settings_page(std::string_view query) {
  auto state = app_state();
  if (!state) return;
  // The record lives as long as the process, like the server thread that reads it.
  auto access = std::make_shared<AppAccess>(app_access(*state));
  // The handler holds the state as well as the record, since the record alone would not keep the
  // state alive.
  settings_server_host().open(
      query, [state, access](std::string_view path, std::string_view q, const Json& body) {
        return route_api_request(*access, path, q, body);
      });
}

}  // namespace vt
