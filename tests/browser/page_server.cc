// The browser tests' server: the program's own settings server (request loop, checks, page
// files compiled in, "settings-url.txt" under VT_NO_BROWSER) and its API routes over the data
// folder's "settings.json" and "store.json", read afresh at every request so that a test can
// change them on disk meanwhile, as the tray does, and the desktop's facts from the simulated
// desktop of VT_SIM_DESKTOP.
// The settings save and the previews are not in this build yet; until they are, a save writes
// the posted record to "settings.json" and a preview is a plain grey picture of the asked width.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "model/data_files.h"
#include "model/settings_json.h"
#include "render/png_files.h"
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

vt::ApiReply grey_preview(std::string_view query) {
  const std::string w = vt::query_value(query, "w").value_or("");
  const bool digits = !w.empty() && w.size() < 6 && std::all_of(w.begin(), w.end(), ::isdigit);
  const std::uint32_t width = std::clamp<std::uint32_t>(digits ? std::stoul(w) : 640, 160, 1280);
  vt::RenderedImage picture{width, width * 9 / 16, {}};
  picture.pixels.assign(std::size_t{picture.width} * picture.height * 4, 0x50);
  for (std::size_t i = 3; i < picture.pixels.size(); i += 4) picture.pixels[i] = 0xFF;
  auto png = vt::encode_preview_png(picture, width);
  return png ? vt::ApiReply::of_png(std::move(*png)) : vt::ApiReply::of_error(png.error());
}

}  // namespace

int main() {
  vt::AppAccess app;
  app.copy_settings = [] { return vt::load_settings(); };
  app.copy_store = [] { return vt::load_store(); };
  app.status = [] { return std::string(); };
  app.send_worker_command = [](vt::WorkerRequest) {};
  vt::add_desktop_facts(app);

  vt::SettingsServerHost& host = vt::settings_server_host();
  host.open("", [&app](std::string_view path, std::string_view query, const vt::Json& body) {
    if (path == "/api/settings") return save_posted_settings(body);
    if (path == "/api/preview") return grey_preview(query);
    return vt::route_api_request(app, path, query, body);
  });
  // Until the idle stop, or until the test ends this process.
  while (host.running()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return 0;
}
