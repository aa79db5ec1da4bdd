#include "apply/apply_pipeline.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <system_error>
#include <vector>

#include "apply/content_choice.h"
#include "apply/managed_monitors.h"
#include "apply/original_wallpapers.h"
#include "apply/scene_building.h"
#include "base/civil_date.h"
#include "base/utf8.h"
#include "content/quotes/own_quotes.h"
#include "content/resolutions/resolution_rollover.h"
#include "desktop/wallpaper_policy.h"
#include "render/pipeline.h"
#include "render/png_files.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kRendersAtOnce = 3;

// The step's start instant for every reading in the step, with the caller's local time rules.
class StepClock final : public Clock {
 public:
  explicit StepClock(const Clock& base) : base_(base), ticks_(base.now_ticks()) {}
  std::int64_t now_ticks() const override { return ticks_; }
  LocalDateTime to_local(std::int64_t unix_seconds) const override {
    return base_.to_local(unix_seconds);
  }

 private:
  const Clock& base_;
  std::int64_t ticks_;
};

HistoryStep history_step(std::uint8_t step) {
  switch (step) {
    case 0:
      return HistoryStep::Next;
    case 1:
      return HistoryStep::Previous;
    default:
      return HistoryStep::Same;
  }
}

// The stem of a monitor's backup: its index, unless another monitor's record already names
// "original-{index}.*" (the monitor that had this index before); then the index and a short
// hash of the id, so that record's picture is not overwritten.
std::string backup_stem(const Store& store, const fs::path& originals,
                        const DesktopMonitor& monitor) {
  const std::string plain = fmt::format("{}", monitor.index);
  const std::string taken_prefix = fmt::format("original-{}.", plain);
  const fs::path folder = absolute_normal(originals);
  for (const auto& [id, entry] : store.originals) {
    if (id == monitor.id || entry.empty()) continue;
    const fs::path recorded = absolute_normal(fs::path(entry));
    if (recorded.parent_path() == folder &&
        recorded.filename().string().starts_with(taken_prefix)) {
      return fmt::format("{}-{:08x}", plain, static_cast<std::uint32_t>(fnv1a_64(monitor.id)));
    }
  }
  return plain;
}

void back_up_originals(const std::vector<DesktopMonitor>& monitors, Store& store,
                       WallpaperSystem& desktop, const fs::path& renders,
                       const fs::path& originals) {
  for (const DesktopMonitor& monitor : monitors) {
    if (store.originals.contains(monitor.id)) continue;
    auto current = desktop.get_monitor_wallpaper(monitor.id);
    if (!current) continue;  // asked again at the next step
    // The program's own picture is never taken for the user's.
    if (!current->empty() && path_is_inside(fs::path(*current), renders)) continue;
    const auto transcoded = desktop.transcoded_wallpaper_path(monitor.index);
    store.originals[monitor.id] = backup_original_wallpaper(
        *current, originals, backup_stem(store, originals, monitor), transcoded);
    store.original_paths[monitor.id] = *current;
  }
}

// Keeps the picture just set and, of this index's other pictures, the newest by name; the rest
// go. Comparing names is creation order while the millisecond numbers are equally long; the
// live picture is kept whatever its name, since a clock set back makes it sort first.
void remove_old_pictures(const fs::path& renders, std::uint64_t index, const fs::path& live) {
  const std::string prefix = fmt::format("{}-", index);
  const std::string live_name = live.filename().string();
  std::vector<std::string> others;
  std::error_code ec;
  for (fs::directory_iterator it(renders, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name == live_name || !is_valid_utf8(name) || !name.starts_with(prefix) ||
        !name.ends_with(".png")) {
      continue;
    }
    std::error_code type_ec;
    if (it->symlink_status(type_ec).type() == fs::file_type::directory) continue;
    others.push_back(name);
  }
  std::sort(others.begin(), others.end());
  for (std::size_t i = 0; i + 1 < others.size(); ++i) {
    std::error_code remove_ec;
    fs::remove(renders / others[i], remove_ec);
  }
}

ApplyMillis elapsed_since(std::chrono::steady_clock::time_point start) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  return ms < 0 ? 0 : static_cast<ApplyMillis>(ms);
}

}  // namespace

fs::path originals_dir_for(const fs::path& renders) {
  const fs::path folder = absolute_normal(renders);
  const fs::path parent = folder.parent_path();
  return (parent.empty() || parent == folder ? folder : parent) / "originals";
}

bool path_is_inside(const fs::path& path, const fs::path& folder) {
  const fs::path p = absolute_normal(path);
  const fs::path f = absolute_normal(folder);
  auto pi = p.begin();
  for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
    if (pi == p.end() || *pi != *fi) return false;
  }
  return true;
}

Result<ApplyResult> apply_wallpapers(std::uint8_t step, const Settings& settings, Store& store,
                                     WallpaperSystem& desktop, const FontContext& fonts,
                                     const Clock& now, RandomState& random, const fs::path& renders,
                                     Registry& policy_registry) {
  if (const auto reason = wallpaper_policy_lock(policy_registry)) {
    return fail(wallpaper_locked_error(*reason));
  }
  const auto started = std::chrono::steady_clock::now();
  const StepClock clock(now);
  const fs::path renders_dir = absolute_normal(renders);
  const fs::path originals = originals_dir_for(renders_dir);

  auto monitors = desktop.list_monitors();
  if (!monitors) return std::unexpected(monitors.error());
  back_up_originals(*monitors, store, desktop, renders_dir, originals);
  if (!store.original_position) store.original_position = desktop.get_wallpaper_position();

  const std::vector<DesktopMonitor> managed = managed_monitors(*monitors, settings);
  TemplateOverrides overrides = monitor_template_overrides(managed, settings);
  if (overrides.empty()) overrides.emplace_back();
  const HistoryItem item =
      choose_history_item(history_step(step), settings, store, overrides, clock, random);
  store.paused = false;

  std::error_code ec;
  fs::create_directories(renders_dir, ec);
  if (ec) return fail(ec.message());
  if (!managed.empty() && desktop.get_wallpaper_position() != kPositionFill) {
    (void)desktop.set_wallpaper_position(kPositionFill);
  }
  const CivilDate today = CivilDate::today(clock);
  roll_resolution_periods(store, today, settings.week_start, settings.resolutions.carry_over,
                          clock);

  ApplyResult result;
  const std::int64_t start_ms = clock.unix_ms();
  // Up to three monitors' pictures are drawn at once (each render also uses the shared worker
  // pool, and their single-threaded stages overlap); they are saved and set one by one, in
  // managed order. The limit bounds the memory of many large monitors.
  std::vector<std::future<Result<RenderedImage>>> drawing(managed.size());
  auto start_drawing = [&](std::size_t slot) {
    if (slot >= managed.size()) return;
    auto draw = [&, slot] {
      return render_wallpaper(build_scene(settings, store, item, managed[slot], slot, today),
                              fonts);
    };
    try {
      drawing[slot] = std::async(std::launch::async, draw);
    } catch (const std::system_error&) {
      drawing[slot] = std::async(std::launch::deferred, draw);  // no thread: drawn when needed
    }
  };
  for (std::size_t slot = 0; slot < kRendersAtOnce; ++slot) start_drawing(slot);
  for (std::size_t slot = 0; slot < managed.size(); ++slot) {
    const DesktopMonitor& monitor = managed[slot];
    auto image = drawing[slot].get();
    if (!image) return std::unexpected(image.error());
    start_drawing(slot + kRendersAtOnce);
    const fs::path path = renders_dir / fmt::format("{}-{}.png", monitor.index, start_ms);
    if (auto saved = save_png(*image, path); !saved) return std::unexpected(saved.error());
    if (auto set = desktop.set_monitor_wallpaper(monitor.id, path.string()); !set) {
      return std::unexpected(set.error());
    }
    remove_old_pictures(renders_dir, monitor.index, path);
    result.pictures.push_back(AppliedPicture{monitor.id, path.string()});
  }
  result.elapsed_ms = elapsed_since(started);
  return result;
}

Result<ApplyResult> apply_wallpapers(std::uint8_t step, const Settings& settings, Store& store,
                                     WallpaperSystem& desktop, const FontContext& fonts,
                                     const Clock& now, RandomState& random,
                                     const fs::path& renders) {
  return apply_wallpapers(step, settings, store, desktop, fonts, now, random, renders,
                          process_desktop_platform().registry);
}

}  // namespace vt
