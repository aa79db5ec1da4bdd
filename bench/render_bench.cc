// libs: vt_render
// The whole wallpaper road of one monitor: render_wallpaper of the sample scene and save_png, at
// 1920x1080 and 3840x2160, over a starter photo and over the generated background. Each case
// also reports the cumulative stage times of the render's own profile (VT_PROFILE) and the time
// of the PNG save, averaged over a few extra runs after the timed loop.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "render/pipeline.h"
#include "render/png_files.h"
#include "render/sample_scene.h"
#include "render/text/font_context.h"

namespace vt {
namespace {

const FontContext& fonts() {
  static const FontContext context =
      load_font_database(std::filesystem::path(VT_SOURCE_DIR) / "resources" / "fonts");
  return context;
}

Scene bench_scene(std::uint32_t w, std::uint32_t h, bool photo) {
  Scene scene = sample_scene(w, h, Template::A);
  if (photo) {
    scene.photo_path =
        std::filesystem::path(VT_SOURCE_DIR) / "resources" / "photos" / "kinney-lake.jpg";
    scene.photo_credit = "Photo · Aitzol Berasategi · CC BY 4.0";
  }
  return scene;
}

std::filesystem::path out_path(const char* name) {
  return std::filesystem::temp_directory_path() / name;
}

// Runs a few renders with VT_PROFILE set and standard error sent to a file, and gives the mean
// cumulative milliseconds of every stage line.
std::map<std::string, double> profile_stages(const Scene& scene, int runs) {
  const auto log = out_path("vt-render-bench-profile.txt");
  std::fflush(stderr);
  const int saved = ::dup(2);
  std::FILE* file = std::fopen(log.c_str(), "w");
  if (saved < 0 || file == nullptr) return {};
  ::dup2(::fileno(file), 2);
  ::setenv("VT_PROFILE", "1", 1);
  for (int i = 0; i < runs; ++i) (void)render_wallpaper(scene, fonts());
  ::unsetenv("VT_PROFILE");
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::fclose(file);

  std::map<std::string, double> sums;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    const auto ms = line.find(" ms  ");
    if (ms == std::string::npos) continue;
    sums[line.substr(ms + 5)] += std::stod(line.substr(0, ms));
  }
  for (auto& [name, sum] : sums) sum /= runs;
  return sums;
}

void BM_RenderAndSave(benchmark::State& state, std::uint32_t w, std::uint32_t h, bool photo) {
  const Scene scene = bench_scene(w, h, photo);
  const auto target = out_path(photo ? "vt-render-bench-photo.png" : "vt-render-bench-gen.png");
  if (auto warm = render_wallpaper(scene, fonts()); !warm) {
    state.SkipWithError(warm.error().full().c_str());
    return;
  }
  for (auto _ : state) {
    auto image = render_wallpaper(scene, fonts());
    if (!image || !save_png(*image, target)) {
      state.SkipWithError("render or save failed");
      return;
    }
  }
  // Where the time goes: the profile's cumulative stage times and the save on its own.
  constexpr int kRuns = 5;
  for (const auto& [stage, ms] : profile_stages(scene, kRuns)) state.counters[stage] = ms;
  auto image = render_wallpaper(scene, fonts());
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRuns; ++i) (void)save_png(*image, target);
  state.counters["save_png"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
      kRuns;
  std::filesystem::remove(target);
}

BENCHMARK_CAPTURE(BM_RenderAndSave, 1920x1080_photo, 1920, 1080, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RenderAndSave, 1920x1080_generated, 1920, 1080, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RenderAndSave, 3840x2160_photo, 3840, 2160, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RenderAndSave, 3840x2160_generated, 3840, 2160, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace vt
