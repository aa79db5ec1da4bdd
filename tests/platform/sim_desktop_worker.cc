// One side of the two-process test of the simulated desktop: "wallpaper" sets a new picture
// each round, "registry" writes a new value each round. Each checks after every round that its
// own change is still there and that "desktop.json" parses; exit 0 when every round held.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "base/utf16.h"
#include "platform/sim_desktop.h"

namespace {

bool state_file_parses(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return nlohmann::json::accept(text.str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 64;
  ::alarm(120);  // a hang ends the process, and the test with it
  const std::filesystem::path folder = argv[1];
  const std::string mode = argv[2];
  const int rounds = std::atoi(argv[3]);
  vt::SimDesktop sim(folder);

  std::u16string id;
  if (mode == "wallpaper") {
    auto object = sim.CoCreateInstance();
    if (!object) return 10;
    auto path = (*object)->GetMonitorDevicePathAt(0);
    if (!path || !path->has_value()) return 11;
    id = **path;
  }
  const auto pictures = folder.parent_path() / "pictures";
  std::filesystem::create_directories(pictures);
  for (int i = 0; i < rounds; ++i) {
    if (mode == "wallpaper") {
      const auto picture = pictures / ("p" + std::to_string(i) + ".png");
      std::ofstream(picture) << i;
      auto object = sim.CoCreateInstance();
      if (!object) return 20;
      if (!(*object)->SetWallpaper(id, vt::to_utf16(picture.string()))) return 21;
      auto back = (*object)->GetWallpaper(id);
      if (!back || !back->has_value() || vt::from_utf16(**back) != picture.string()) return 22;
    } else {
      const std::u16string name = vt::to_utf16("v" + std::to_string(i));
      const auto value = static_cast<std::uint32_t>(i);
      if (!sim.RegSetKeyValueW(u"Software\\Race", name, vt::RegValue(value))) return 30;
      auto back = sim.RegGetValueW(u"Software\\Race", name, vt::kRrfRtRegDword, 2048);
      if (!back || std::get<std::uint32_t>(*back) != value) return 31;
    }
    if (!state_file_parses(sim.state_file())) return 40;
  }
  return 0;
}
