// libs: vt_server
// One "/api/preview" as the settings page asks for it, for a 3840 x 2160 monitor: the scene
// built, shrunk to the asked width, drawn and encoded. Template A over the starter photo and
// template D (a poster over a generated background) at the page's widths.
#include <benchmark/benchmark.h>


#include "model/settings_json.h"
#include "render/text/font_context.h"
#include "server/api_routes.h"

namespace vt {
namespace {

void BM_Preview(benchmark::State& state) {
  static const FontContext fonts = load_resource_fonts();
  const bool poster = state.range(1) == 1;
  Settings settings = default_settings();
  settings.rotate_templates = false;
  settings.template_ = poster ? Template::D : Template::A;
  Store store;
  HistoryItem item;
  item.quote = poster ? "dijkstra-simplicity" : "sicp-people";
  item.photo = poster ? "gen:7" : "kinney-lake";
  store.history = {item};
  DesktopMonitor monitor;
  monitor.id = "\\\\.\\DISPLAY1";
  monitor.width = 3840;
  monitor.height = 2160;
  monitor.work_width = 3840;
  monitor.work_height = 2080;
  monitor.primary = true;

  AppAccess app;
  app.copy_settings = [&] { return settings; };
  app.copy_store = [&] { return store; };
  app.list_monitors = [&]() -> Result<std::vector<DesktopMonitor>> {
    return std::vector{monitor};
  };
  app.fonts = &fonts;
  const std::string query = "w=" + std::to_string(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    ApiReply r = route_api_request(app, "/api/preview", query, Json());
    if (r.kind != ApiReply::Kind::kPng) {
      state.SkipWithError(r.error.full().c_str());
      break;
    }
    bytes = r.png.size();
    benchmark::DoNotOptimize(r.png.data());
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
  state.SetLabel(poster ? "template D" : "template A, photo");
}
BENCHMARK(BM_Preview)
    ->ArgsProduct({{360, 640, 1280}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

}  // namespace
}  // namespace vt
