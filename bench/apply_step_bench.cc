// libs: vt_apply
// One whole wallpaper step on three managed monitors (1920 x 1080, 2560 x 1440, 3840 x 2160) over
// the simulated desktop: in this process (apply_wallpapers, fonts loaded once), and as the
// command "vistane --apply" in a process of its own (fonts, data files and all).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apply/apply_pipeline.h"
#include "base/clock.h"
#include "content/random.h"
#include "desktop/wallpaper_system.h"
#include "model/settings_json.h"
#include "platform/desktop_platform.h"
#include "platform/sim_desktop.h"
#include "render/text/font_context.h"

// Measures a wallpaper step twice over, as a direct call and as a launched command, against a
// simulated desktop kept in a temporary folder. BenchDesktop writes the three monitors into the
// simulation's state; the direct benchmark reaches them through the platform object, the command
// through a folder path in its environment. In both, setup stays outside the timed loop, and a
// failed step stops the benchmark with an error instead of giving a time.
extern char** environ;

namespace vt {
namespace {
namespace fs = std::filesystem;

struct Size {
  std::int32_t width;
  std::int32_t height;
};
constexpr Size kMonitors[] = {{1920, 1080}, {2560, 1440}, {3840, 2160}};

// A fresh folder with a simulated desktop of the three monitors side by side.
class BenchDesktop {
 public:
  BenchDesktop()
      : folder_(fs::temp_directory_path() / ("vt-apply-step-bench-" + std::to_string(getpid()))),
        sim_(folder_ / "sim") {
    // The folder name depends only on the process id, so every BenchDesktop of this process gets
    // the same one, and leftovers must go before the new state is written.
    fs::remove_all(folder_);
    (void)sim_.update_state([](SimState& s) {
      s.monitors.clear();
      std::int32_t left = 0;
      for (std::size_t i = 0; i < std::size(kMonitors); ++i) {
        SimMonitor m;
        m.device_path = "bench-monitor-" + std::to_string(i);
        m.device_name = "\\\\.\\DISPLAY" + std::to_string(i + 1);
        // The monitors touch without gaps: their left edges are 0, 1920 and 4480, and the last one
        // ends at 8320.
        m.rect = Rect{left, 0, left + kMonitors[i].width, kMonitors[i].height};
        m.work = Rect{left, 0, left + kMonitors[i].width, kMonitors[i].height - 48};
        m.primary = i == 0;
        s.monitors.push_back(std::move(m));
        left += kMonitors[i].width;
      }
    });
  }
  ~BenchDesktop() {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  const fs::path& folder() const { return folder_; }
  SimDesktop& sim() { return sim_; }

 private:
  fs::path folder_;
  SimDesktop sim_;
};

void BM_ApplyStep(benchmark::State& state) {
  // Declared first so that it is destroyed last, after the desktop that works on its simulation.
  BenchDesktop bench;
  ClassicWallpaperSystem desktop(platform_of(bench.sim()));
  const FontContext fonts = load_resource_fonts();
  const Settings settings = default_settings();
  Store store;
  RandomState random{clock_seed()};
  for (auto _ : state) {
    auto result = apply_wallpapers(0, settings, store, desktop, fonts, system_clock(), random,
                                   bench.folder() / "renders", bench.sim());
    if (!result || result->pictures.size() != std::size(kMonitors)) {
      state.SkipWithError(result ? "not every monitor was drawn" : result.error().full().c_str());
      break;
    }
  }
}
BENCHMARK(BM_ApplyStep)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ApplyCommandProcess(benchmark::State& state) {
  BenchDesktop bench;
  std::vector<std::string> env_s;
  for (char** e = environ; *e; ++e) {
    const std::string_view kv(*e);
    // The equals sign belongs to each prefix, so a variable whose name merely starts the same way
    // is kept.
    if (!kv.starts_with("VISTANE_DATA_DIR=") && !kv.starts_with("VT_DATA_DIR=") &&
        !kv.starts_with("VT_SIM_DESKTOP=") && !kv.starts_with("VT_PROFILE=")) {
      env_s.emplace_back(kv);
    }
  }
  env_s.push_back("VISTANE_DATA_DIR=" + (bench.folder() / "data").string());
  env_s.push_back("VT_SIM_DESKTOP=" + bench.sim().folder().string());
  env_s.push_back(std::string("VT_RESOURCES=") + VT_SOURCE_DIR + "/resources");
  std::vector<char*> envp;
  // Pointers are taken only once env_s is complete: a later push_back could move the strings and
  // leave them dangling.
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = VT_VISTANE_EXE;
  std::string word = "--apply";
  char* argv[] = {exe.data(), word.data(), nullptr};

  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is the child's standard output; sent to /dev/null, it cannot mix with the
    // benchmark's own report.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The order matters: after a failed spawn pid is still 0, and waitpid would then wait for any
    // child in the process group. WEXITSTATUS has meaning only once WIFEXITED holds.
    if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      state.SkipWithError("vistane --apply failed");
      break;
    }
  }
}
// Real time is needed here because the work happens in the child, whose processor time is not
// counted as this process's own.
BENCHMARK(BM_ApplyCommandProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vt
