// libs: vt_screensaver
// The screen saver's start: from the run's start to the first painted pictures of two 1920 x
// 1080 monitors (data files, monitor list, windows, font loading, content choice, two scenes
// and two renders), over the simulated display in a temporary folder. The display's painting
// only notes the moment, as a real window's stretch of the picture would cost next to nothing;
// the stand-in's PNG files are not part of the figure.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "platform/sim_saver_display.h"
#include "screensaver/saver_mode.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

void BM_SaverFirstFrames(benchmark::State& state) {
  const fs::path folder =
      fs::temp_directory_path() / ("vt-saver-bench-" + std::to_string(getpid()));
  fs::remove_all(folder);
  SimDesktop desktop(folder / "sim");
  (void)desktop.update_state([](SimState& s) {
    s.monitors.resize(2, s.monitors.front());
    s.monitors[1].device_name = "\\\\.\\DISPLAY2";
    s.monitors[1].device_path = "\\\\?\\DISPLAY#SECOND";
    s.monitors[1].primary = false;
    s.monitors[1].rect = s.monitors[1].work = Rect{1920, 0, 3840, 1080};
  });
  for (auto _ : state) {
    SimSaverDisplay* shown = nullptr;
    std::atomic<int> painted{0};
    // Each window is painted black when it is made, then with its picture: four paintings.
    SimSaverDisplay display(
        desktop, [&](const fs::path&, const SaverPicture&, std::uint32_t, std::uint32_t) {
          if (++painted == 4) shown->PostQuitMessage(0);
        });
    shown = &display;
    SpawnLauncher launcher;
    SaverEnvironment env{display,
                         launcher,
                         folder / "settings.json",
                         folder / "store.json",
                         std::nullopt,
                         (folder / "vistane").string()};
    env.wait_for_frames = true;
    if (run_screen_saver(SaverMode{SaverModeKind::Show, 0}, env) != 0)
      state.SkipWithError("the saver did not run");
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_SaverFirstFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace vt
