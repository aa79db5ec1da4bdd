// libs: vt_render
// The whole wallpaper road of one monitor: render_wallpaper of the sample scene and save_png, at
// 1920x1080 and 3840x2160, over a starter photo and over the generated background. Each case
// also reports the cumulative stage times of the render's own profile (VT_PROFILE) and the time
// of the PNG save, averaged over the timed iterations.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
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

// Standard error sent to a file with VT_PROFILE set, for the length of one scope, so the timed
// renders themselves write their stage lines.
class ProfileCapture {
 public:
  ProfileCapture() : path_(out_path("vt-render-bench-profile.txt")) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    file_ = std::fopen(path_.c_str(), "w");
    if (saved_ >= 0 && file_ != nullptr) ::dup2(::fileno(file_), 2);
    ::setenv("VT_PROFILE", "1", 1);
  }
  ~ProfileCapture() { finish(); }
  ProfileCapture(const ProfileCapture&) = delete;
  ProfileCapture& operator=(const ProfileCapture&) = delete;

  // The mean cumulative milliseconds of every stage over `renders` renders.
  std::map<std::string, double> stages(std::int64_t renders) {
    finish();
    std::map<std::string, double> sums;
    std::ifstream in(path_);
    for (std::string line; std::getline(in, line);) {
      const auto ms = line.find(" ms  ");
      if (ms != std::string::npos) sums[line.substr(ms + 5)] += std::stod(line.substr(0, ms));
    }
    for (auto& [name, sum] : sums) sum /= static_cast<double>(std::max<std::int64_t>(renders, 1));
    std::filesystem::remove(path_);
    return sums;
  }

 private:
  void finish() {
    if (done_) return;
    done_ = true;
    ::unsetenv("VT_PROFILE");
    std::fflush(stderr);
    if (saved_ >= 0) {
      ::dup2(saved_, 2);
      ::close(saved_);
    }
    if (file_ != nullptr) std::fclose(file_);
  }

  std::filesystem::path path_;
  int saved_ = -1;
  std::FILE* file_ = nullptr;
  bool done_ = false;
};

void BM_RenderAndSave(benchmark::State& state, std::uint32_t w, std::uint32_t h, bool photo) {
  const Scene scene = bench_scene(w, h, photo);
  const auto target = out_path(photo ? "vt-render-bench-photo.png" : "vt-render-bench-gen.png");
  if (auto warm = render_wallpaper(scene, fonts()); !warm) {
    state.SkipWithError(warm.error().full().c_str());
    return;
  }
  std::chrono::steady_clock::duration saving{};
  ProfileCapture profile;
  for (auto _ : state) {
    auto image = render_wallpaper(scene, fonts());
    const auto start = std::chrono::steady_clock::now();
    if (!image || !save_png(*image, target)) {
      state.SkipWithError("render or save failed");
      return;
    }
    saving += std::chrono::steady_clock::now() - start;
  }
  // Where the time goes: the render's own cumulative stage times and the save after it.
  for (const auto& [stage, ms] : profile.stages(state.iterations())) state.counters[stage] = ms;
  state.counters["save_png"] = std::chrono::duration<double, std::milli>(saving).count() /
                               static_cast<double>(state.iterations());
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
