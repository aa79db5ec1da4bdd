// libs: vt_render vt_doctor
// The three posters the diagnostics time, at 1920 x 1080: the ink and stack looks over their own
// backgrounds and the photo look over the starter photo "fanal-forest", each with the sample
// events, the calendar panel and the sample resolutions. One iteration is what the diagnostics
// measure: render_wallpaper, save_png to the temporary folder and deleting the file.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "content/events.h"
#include "content/photos.h"
#include "content/quotes/quote_packs.h"
#include "content/resolutions/resolution_panel.h"
#include "doctor/sample_events.h"
#include "model/settings.h"
#include "render/layout/look_colours.h"
#include "render/pipeline.h"
#include "render/png_files.h"
#include "render/poster/poster_looks.h"
#include "render/sample_scene.h"
#include "render/scene_colours.h"
#include "render/text/font_context.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

const fs::path kResources = fs::path(VT_SOURCE_DIR) / "resources";

const FontContext& fonts() {
  static const FontContext context = load_font_database(kResources / "fonts");
  return context;
}

Scene poster_scene(PosterLook look, std::string_view quote_id) {
  Scene scene = sample_scene(1920, 1080, Template::D);
  scene.today = *CivilDate::from_ymd(2026, 12, 20);
  scene.look = look;
  scene.poster_layout = PosterLayout::Calendar;
  set_colour_group(scene, look_palette(Template::D, look_index(look)));
  if (look == PosterLook::Photo) {
    if (auto photo = photo_by_id("fanal-forest", kResources / "photos")) {
      scene.photo_path = photo->path;
      scene.photo_credit = photo->credit;
    }
  }
  for (const Quote& q : load_seed_pack()) {
    if (q.id == quote_id) scene.quote = q;
  }
  const Settings settings;
  const auto events = sample_events(scene.today);
  const CivilDate first = scene.today.first_of_month();
  scene.marks = calendar_marks(events, settings, first, first.add_days(70));
  scene.upcoming = upcoming_events(events, settings, scene.today, 5);
  scene.focus = focus_event(events, settings, scene.today);
  scene.resolutions = sample_resolutions(scene.today, settings.week_start, Style::List, 15);
  return scene;
}

void run_poster(benchmark::State& state, PosterLook look, std::string_view quote_id) {
  const Scene scene = poster_scene(look, quote_id);
  const fs::path out =
      fs::temp_directory_path() / ("vt-bench-d-" + std::string(poster_look_name(look)) + ".png");
  for (auto _ : state) {
    auto image = render_wallpaper(scene, fonts());
    if (!image || !save_png(*image, out)) {
      state.SkipWithError("render or save failed");
      break;
    }
    std::error_code ec;
    fs::remove(out, ec);
  }
}

void BM_PosterInk(benchmark::State& state) {
  run_poster(state, PosterLook::Ink, "beck-make-it-work");
}
void BM_PosterStack(benchmark::State& state) {
  run_poster(state, PosterLook::Stack, "dijkstra-simplicity");
}
void BM_PosterPhoto(benchmark::State& state) {
  run_poster(state, PosterLook::Photo, "jobs-real-artists");
}

BENCHMARK(BM_PosterInk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PosterStack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PosterPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vt
