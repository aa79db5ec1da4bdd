// libs: vt_apply
// One wallpaper step's content for three monitors: choose_history_item (Next) over a full
// history, then build_scene for every managed monitor, with a folder of 500 images.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../tests/apply/apply_fixtures.h"
#include "apply/content_choice.h"
#include "apply/managed_monitors.h"
#include "apply/scene_building.h"
#include "base/clock.h"

namespace vt {
namespace {
namespace fs = std::filesystem;

// Times how long it takes to choose a history item and, where asked, to build the scenes that show
// it. Each benchmark gives run_steps a background source, and run_steps gets its settings, store,
// managed monitors and overrides from inputs before timing starts. Each timed step moves a fixed
// clock on, chooses an item and passes it to build_scene for every managed monitor. The photo
// folder is shared: it is filled on first use and deleted at normal exit.
const fs::path kFixturePhotos = testing::fixture_photos();

// 500 small pictures, JPEG and PNG by turns; only their headers are ever read.
class PhotoFolder {
 public:
  // The process id in the name keeps two simultaneous runs out of each other's folder. Even
  // numbers become .jpg and odd ones .png, which the history made in inputs relies on.
  PhotoFolder()
      : path_(fs::temp_directory_path() / ("vt-apply-bench-" + std::to_string(getpid()))) {
    fs::create_directories(path_);
    for (int i = 0; i < 500; ++i) {
      const bool jpeg = i % 2 == 0;
      fs::copy_file(kFixturePhotos / (jpeg ? "lake.jpg" : "shore.png"),
                    path_ / fmt::format("photo-{:03}.{}", i, jpeg ? "jpg" : "png"),
                    fs::copy_options::overwrite_existing);
    }
  }
  ~PhotoFolder() {
    // With an error_code a failed removal is ignored; the throwing overload could end the process
    // from inside a destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const PhotoFolder& photo_folder() {
  static const PhotoFolder folder;
  return folder;
}

struct StepInputs {
  Settings settings;
  Store store;
  std::vector<DesktopMonitor> managed;
  TemplateOverrides overrides;
};

StepInputs inputs(BackgroundSource source) {
  StepInputs in;
  in.settings.background_source = source;
  // Set for every source, and the history below names its files too, so even the generated case
  // fills the folder.
  in.settings.folder = photo_folder().path().string();
  in.settings.new_photo = NewPhoto::EveryQuote;
  in.settings.rotate_templates = true;
  const std::vector<DesktopMonitor> monitors = {testing::monitor("mon-0", true, 0),
                                                testing::monitor("mon-1", false, 1),
                                                testing::monitor("mon-2", false, 2)};
  in.settings.monitors["mon-2"] = MonitorProfile{true, ContentMode::Full, Template::D};
  for (int i = 0; i < 300; ++i) {
    Quote q;
    q.id = fmt::format("mine-{:012x}", i);
    q.text = fmt::format("An own line of *words* to live by, number {}", i);
    q.author = "Me";
    q.lang = "en";
    q.origin = "mine";
    in.store.quotes.push_back(std::move(q));
  }
  for (int i = 0; i < 60; ++i) {
    Event e;
    e.id = fmt::format("ev-{}", i);
    e.title = fmt::format("Event {}", i);
    // Days stop at 28, so the date exists in every month: i = 30 gives 2026-07-03.
    e.date = fmt::format("2026-{:02}-{:02}", 1 + i % 12, 1 + i % 28);
    e.recurrence = i % 5 == 0 ? Recurrence::Weekly : Recurrence::None;
    e.focus = i == 7;
    in.store.events.push_back(std::move(e));
  }
  for (int i = 0; i < 200; ++i) {
    HistoryItem h;
    h.quote = fmt::format("mine-{:012x}", i);
    // Doubling i picks the even numbers, which are the JPEG files: i = 199 gives photo-398.jpg,
    // still within the 500.
    h.photo = fmt::format("file:{}/photo-{:03}.jpg", photo_folder().path().string(), 2 * i);
    h.template_ = static_cast<Template>(i % 4);
    h.at = 1773800000 - 3600LL * i;
    h.extra_quotes = {fmt::format("mine-{:012x}", i + 1), fmt::format("mine-{:012x}", i + 2)};
    h.extra_photos = {h.photo, h.photo};
    if (h.template_ == Template::D) h.look = PosterLook::Box;
    in.store.history.push_back(std::move(h));
  }
  // These two calls come last and in this order: both read the finished settings, mon-2's profile
  // included, and the overrides are worked out from the managed list.
  in.managed = managed_monitors(monitors, in.settings);
  in.overrides = monitor_template_overrides(in.managed, in.settings);
  return in;
}

void run_steps(benchmark::State& state, BackgroundSource source, bool scenes) {
  StepInputs in = inputs(source);
  FixedClock clock = FixedClock::at_local(2026, 3, 18, 9, 0, 0, 60);
  RandomState rng{0x5EEDULL};
  for (auto _ : state) {
    // One minute passes per step, so from 09:00 the 900th step reaches midnight. That is why today
    // is read inside the loop.
    clock.advance_ms(60'000);
    HistoryItem item =
        choose_history_item(HistoryStep::Next, in.settings, in.store, in.overrides, clock, rng);
    if (scenes) {
      const CivilDate today = CivilDate::today(clock);
      for (std::size_t slot = 0; slot < in.managed.size(); ++slot) {
        Scene scene = build_scene(in.settings, in.store, item, in.managed[slot], slot, today);
        benchmark::DoNotOptimize(scene);
      }
    }
    benchmark::DoNotOptimize(item);
  }
}

void BM_StepFolderPhotos(benchmark::State& state) {
  run_steps(state, BackgroundSource::Folder, true);
}
void BM_StepStarterPhotos(benchmark::State& state) {
  run_steps(state, BackgroundSource::Photos, true);
}
void BM_StepGenerated(benchmark::State& state) {
  run_steps(state, BackgroundSource::Generated, true);
}
// Same inputs as BM_StepFolderPhotos but no build_scene, so the difference between the two is the
// cost of the scenes.
void BM_ChooseOnlyFolderPhotos(benchmark::State& state) {
  run_steps(state, BackgroundSource::Folder, false);
}

BENCHMARK(BM_StepFolderPhotos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepStarterPhotos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepGenerated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooseOnlyFolderPhotos)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt
