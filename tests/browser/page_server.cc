// The browser tests' server: the program's own settings server (request loop, checks, page
// files compiled in, "settings-url.txt" under VT_NO_BROWSER) and its API routes over the data
// folder's "settings.json" and "store.json", read afresh at every request so that a test can
// change them on disk meanwhile, as the tray does, and the desktop's facts from the simulated
// desktop of VT_SIM_DESKTOP.
// The settings save is not in this build yet; until it is, a save writes the posted record to
// "settings.json".
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "model/data_files.h"
#include "model/settings_json.h"
#include "render/text/font_context.h"
#include "server/api_reply.h"
#include "server/api_routes.h"
#include "server/desktop_access.h"
#include "server/settings_server.h"

namespace {

vt::ApiReply save_posted_settings(const vt::Json& body) {
  auto settings = vt::settings_from_json_value(body);
  if (!settings) return vt::ApiReply::of_error(vt::Error(settings.error().message));
  if (auto saved = vt::save_settings(*settings); !saved) {
    return vt::ApiReply::of_error(vt::settings_write_error(saved.error()));
  }
  return vt::ok_reply();
}

}  // namespace

int main() {
  vt::AppAccess app;
  app.copy_settings = [] { return vt::load_settings(); };
  app.copy_store = [] { return vt::load_store(); };
  app.status = [] { return std::string(); };
  app.send_worker_command = [](vt::WorkerRequest) {};
  vt::add_desktop_facts(app);
  const vt::FontContext fonts = vt::load_resource_fonts();
  app.fonts = &fonts;

  vt::SettingsServerHost& host = vt::settings_server_host();
  host.open("", [&app](std::string_view path, std::string_view query, const vt::Json& body) {
    if (path == "/api/settings") return save_posted_settings(body);
    return vt::route_api_request(app, path, query, body);
  });
  // Until the idle stop, or until the test ends this process.
  while (host.running()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return 0;
}
