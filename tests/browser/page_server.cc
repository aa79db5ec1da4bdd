// The browser tests' server: the program's own settings server (request loop, checks, page
// files compiled in, "settings-url.txt" under VT_NO_BROWSER) with a stand-in router, until the
// app's routes can run here. The state reply is read from the JSON file named on the command
// line at every request, so a test can change it between two calls; a save writes its body
// into that file's "settings"; previews are plain grey pictures of the asked width.
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "model/json_value.h"
#include "render/png_files.h"
#include "server/api_reply.h"
#include "server/settings_server.h"

namespace {

vt::Result<vt::Json> read_state(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto value = vt::json_value_from_text(text);
  if (!value) return std::unexpected(vt::Error(fmt::format("state file: {}", file)));
  return *value;
}

vt::ApiReply route(const std::string& file, std::string_view path, std::string_view query,
                   const vt::Json& body) {
  if (path == "/api/ping") return vt::ok_reply();
  if (path == "/api/state") {
    auto state = read_state(file);
    return state ? vt::ApiReply::of_json(*state) : vt::ApiReply::of_error(state.error());
  }
  if (path == "/api/settings") {
    auto state = read_state(file);
    if (!state) return vt::ApiReply::of_error(state.error());
    (*state)["settings"] = body;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << vt::json_value_to_text(*state);
    return vt::ok_reply();
  }
  if (path == "/api/preview") {
    const std::string w = vt::query_value(query, "w").value_or("640");
    const std::uint32_t width = std::clamp<std::uint32_t>(std::stoul("0" + w), 160, 1280);
    vt::RenderedImage picture{width, width * 9 / 16, {}};
    picture.pixels.assign(std::size_t{picture.width} * picture.height * 4, 0x50);
    for (std::size_t i = 3; i < picture.pixels.size(); i += 4) picture.pixels[i] = 0xFF;
    auto png = vt::encode_preview_png(picture, width);
    return png ? vt::ApiReply::of_png(std::move(*png)) : vt::ApiReply::of_error(png.error());
  }
  return vt::ApiReply::of_error(vt::Error(fmt::format("unknown endpoint {}", path)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vt_page_server <state.json>\n");
    return 2;
  }
  const std::string file = argv[1];
  vt::SettingsServerHost& host = vt::settings_server_host();
  host.open("", [file](std::string_view path, std::string_view query, const vt::Json& body) {
    return route(file, path, query, body);
  });
  // Until the idle stop, or until the test ends this process.
  while (host.running()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return 0;
}
