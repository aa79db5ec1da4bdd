/*
 * Runs the diagnostics and turns each finding into one line of text, collected in a single vector
 * in the order the checks run. The overload without an environment builds one from the live
 * desktop, registry and screen saver and hands it to the full run; doctor_command prints the lines
 * and scans them for failures. The timed renders and the apply share one private temporary folder;
 * if it cannot be made, its error becomes the result of each of them and the report carries on.
 * The apply comes after the monitor, position and policy checks because it depends on their
 * answers.
 */
#include "doctor/doctor.h"

#include <fmt/format.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "apply/apply_pipeline.h"
#include "apply/original_wallpapers.h"
#include "base/ascii.h"
#include "base/atomic_file.h"
#include "base/version.h"
#include "content/events.h"
#include "content/photos.h"
#include "content/quotes/quote_packs.h"
#include "content/random.h"
#include "content/resolutions/resolution_panel.h"
#include "desktop/registry_values.h"
#include "desktop/shell_entries.h"
#include "desktop/wallpaper_policy.h"
#include "doctor/sample_events.h"
#include "model/data_files.h"
#include "model/folders.h"
#include "model/settings_json.h"
#include "render/layout/look_colours.h"
#include "render/pipeline.h"
#include "render/png_files.h"
#include "render/poster/poster_looks.h"
#include "render/sample_scene.h"
#include "render/scene_colours.h"
#include "screensaver/saver_config.h"
#include "update/feed_fetch.h"

namespace vt {

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// The fonts line passes only when each of these names occurs among the loaded families, so
// dropping a family from the resources without dropping it here turns that line into a FAIL.
constexpr std::array<std::string_view, 9> kFontFamilies = {
    "Instrument Serif", "Sora",       "Inter",      "IBM Plex Mono", "Tiro Bangla", "Anton",
    "League Spartan",   "Bebas Neue", "Anek Bangla"};

// One timed template D picture. The name ends up both in the file name ("vt-doctor-d-ink.png") and
// in the report.
struct PosterRun {
  PosterLook look;
  std::string_view name;
  std::string_view quote_id;  // a starter quote short enough for a poster
  bool photo;
};
// Must not be empty: run_doctor takes the first entry's name as its starting value for the slowest
// look.
constexpr std::array<PosterRun, 3> kPosterRuns = {{
    {PosterLook::Ink, "ink", "beck-make-it-work", false},
    {PosterLook::Stack, "stack", "dijkstra-simplicity", false},
    {PosterLook::Photo, "photo", "jobs-real-artists", true},
}};
constexpr std::string_view kPosterPhoto = "fanal-forest";

// Whole milliseconds, rounded down: 1.9 ms gives 1. Zero or less becomes 0, so the cast to the
// unsigned type cannot wrap.
DoctorMillis millis_since(SteadyClock::time_point start) {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
  return ms > 0 ? static_cast<DoctorMillis>(ms) : 0;
}

// The sample events, their calendar marks, the upcoming list and the focus, as the default
// settings show them.
void add_sample_events(Scene& scene) {
  const Settings settings = default_settings();
  // The events are dated from scene.today, so the caller must set it before calling this.
  const std::vector<Event> events = sample_events(scene.today);
  const CivilDate first = scene.today.first_of_month();
  // The marks start at the first of the month, not at today. Today is at most 30 days after the
  // first and the last sample event 25 days after today, so 55 days is the furthest offset and 70
  // covers it. Events from before the first fall outside: on the 10th, the one 14 days back is not
  // marked.
  scene.marks = calendar_marks(events, settings, first, first.add_days(70));
  scene.upcoming = upcoming_events(events, settings, scene.today, 5);
  scene.focus = focus_event(events, settings, scene.today);
}

// Draws, writes the file and deletes it again; the time covers all three.
TimedRender timed_render(const Scene& scene, const FontContext& fonts, const fs::path& file) {
  const auto start = SteadyClock::now();
  TimedRender out;
  // The file is written only when the drawing succeeded, so the error kept is that of the first
  // step that failed.
  if (auto image = render_wallpaper(scene, fonts); !image) {
    out.error = std::move(image.error());
  } else if (auto saved = save_png(*image, file); !saved) {
    out.error = std::move(saved.error());
  }
  // The removal also runs after a failure, when a partly written file may be left. Its own error
  // is ignored, since the file may not exist at all.
  std::error_code ec;
  fs::remove(file, ec);
  out.elapsed_ms = millis_since(start);
  return out;
}

TimedRender poster_render(const FontContext& fonts, const PosterRun& run, const fs::path& folder,
                          const Clock& clock) {
  Scene scene = sample_scene(1920, 1080, Template::D);
  scene.today = CivilDate::today(clock);
  scene.look = run.look;
  scene.poster_layout = PosterLayout::Calendar;
  // The colour group has to follow the look just set, as each look has its own palette index for
  // template D.
  set_colour_group(scene, look_palette(Template::D, look_index(run.look)));
  if (run.photo) {
    // When the photo id is not found, the scene keeps what sample_scene gave it and the picture is
    // still drawn.
    if (auto photo = photo_by_id(kPosterPhoto)) {
      scene.photo_path = photo->path;
      scene.photo_credit = photo->credit;
      scene.crop_anchor_x = 0.5f;
    }
  }
  // Cleared first, so an id that is not in the starter pack gives a poster without a quote rather
  // than with the sample scene's own.
  scene.quote.reset();
  for (Quote& q : load_seed_pack()) {
    if (q.id == run.quote_id) {
      // The quote is moved out of the temporary pack, which lives until the loop ends; nothing
      // reads the emptied entry after the break.
      scene.quote = std::move(q);
      break;
    }
  }
  add_sample_events(scene);
  scene.resolutions =
      sample_resolutions(scene.today, default_settings().week_start, Style::List, 15);
  return timed_render(scene, fonts, folder / fmt::format("vt-doctor-d-{}.png", run.name));
}

// The run's one folder for its pictures, made by mkdtemp (mode 0700) so no other user can
// plant a file or a link at a name the run writes to.
Result<fs::path> make_private_folder(const fs::path& base) {
  // mkdtemp replaces the six X characters in place, so it needs a writable string, and the same
  // string then holds the real folder name.
  std::string pattern = join_path(base, "vt-doctor-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return fail(Error(errno_text(errno)).context(fmt::format("cannot make {}", pattern)));
  }
  return fs::path(pattern);
}

// Paths as the desktop reports them: the same length, ASCII letters in either case.
bool same_path_text(std::string_view a, std::string_view b) { return ascii_iequals(a, b); }

// The time must be strictly below the limit: with a limit of 400, 399 gives PASS and 400 gives
// FAIL. The verdict stands last here, unlike in the check lines, and is_failed_line relies on
// that.
std::string budget_line(std::string_view name, DoctorMillis ms, std::uint64_t limit) {
  return fmt::format("BUDGET {} {} limit {} {}", name, ms, limit, ms < limit ? "PASS" : "FAIL");
}

std::string render_detail(const TimedRender& r) {
  return fmt::format("{} ms {}", r.elapsed_ms, r.error ? fmt::format("{:#}", *r.error) : "");
}

// What one monitor showed before the apply, and where its copy was put. The backup path can be
// empty, which the clean-up tests before it deletes anything.
struct SavedWallpaper {
  std::string monitor_id;
  std::string before;
  std::string backup;
};

// Sets pictures through the apply pipeline and reads them back, then puts every monitor's own
// wallpaper (and the position) back as it was.
void apply_and_restore(std::vector<std::string>& lines, const std::vector<DesktopMonitor>& monitors,
                       std::optional<std::int32_t> position, const Settings& settings,
                       const Store& store, const FontContext& fonts, const Result<fs::path>& folder,
                       DoctorEnv& env) {
  WallpaperSystem& desktop = env.desktop;
  const fs::path originals = join_path(local_dir(), "originals");
  std::error_code ec;
  // Has to be read before the first backup, which may create the folder; afterwards there would be
  // no telling whether the run made it.
  const bool originals_existed = fs::exists(originals, ec);

  std::vector<SavedWallpaper> saved;
  for (const DesktopMonitor& m : monitors) {
    // Every monitor is recorded and backed up before the apply starts, because afterwards the
    // desktop reports the new pictures. A wallpaper that cannot be read is recorded as empty text.
    SavedWallpaper s{m.id, desktop.get_monitor_wallpaper(m.id).value_or(""), ""};
    s.backup = backup_original_wallpaper(s.before, originals, fmt::format("doctor-{}", m.index),
                                         desktop.transcoded_wallpaper_path(m.index));
    saved.push_back(std::move(s));
  }

  // The apply works on a copy of the Store, which is dropped: "store.json" stays as it was.
  Store copy = clone_store(store);
  RandomState random{clock_seed()};
  // Without a private folder nothing is applied, and the folder's error is reported as the
  // apply's. The pictures go into "renders" below that folder, so they vanish when run_doctor
  // deletes it.
  Result<ApplyResult> applied = folder
                                    ? apply_wallpapers(0, settings, copy, desktop, fonts, env.clock,
                                                       random, *folder / "renders", env.registry)
                                    : Result<ApplyResult>(std::unexpected(folder.error()));
  // A failed apply does not return early: some monitors may already have been changed, so the
  // restore below has to run either way.
  if (!applied) {
    lines.push_back(doctor_check_line(false, "apply", fmt::format("{:#}", applied.error())));
  } else {
    // Starts true and the first mismatch ends the loop. A monitor that cannot be read back counts
    // as a mismatch.
    bool same = true;
    for (const AppliedPicture& p : applied->pictures) {
      auto shown = desktop.get_monitor_wallpaper(p.monitor_id);
      if (!shown || !same_path_text(*shown, p.path)) {
        same = false;
        break;
      }
    }
    lines.push_back(doctor_check_line(
        same, "apply + read back",
        fmt::format("{} monitor(s) in {} ms", applied->pictures.size(), applied->elapsed_ms)));
  }

  std::vector<std::string> problems;
  for (const SavedWallpaper& s : saved) {
    // The path to set back can be the original file or the backup, which is why the clean-up at
    // the end of the loop compares the backup with both.
    const auto path = usable_original_path(s.before, s.backup);
    if (!path) {
      problems.push_back(fmt::format("{} is gone and Windows had no copy of it", s.before));
      continue;
    }
    // A failure is noted and the loop goes on, so one bad monitor does not keep the others from
    // being restored. The continue also skips the clean-up, which leaves that monitor's backup on
    // disk.
    if (auto set = desktop.set_monitor_wallpaper(s.monitor_id, *path); !set) {
      problems.push_back(fmt::format("{}: {:#}", *path, set.error()));
      continue;
    }
    const std::string shown = desktop.get_monitor_wallpaper(s.monitor_id).value_or("");
    if (!same_path_text(shown, *path)) {
      problems.push_back(fmt::format("the desktop shows {}, not {}", shown, *path));
    }
    // A backup that is now the wallpaper is kept.
    if (!s.backup.empty() && s.backup != *path && s.backup != s.before) fs::remove(s.backup, ec);
  }
  // Written only when the position was known at the start and now differs or cannot be read. An
  // unknown starting position is left alone, as there is no value to return to.
  if (position) {
    const auto again = desktop.get_wallpaper_position();
    if (!again || *again != *position) {
      if (auto set = desktop.set_wallpaper_position(*position); !set) {
        problems.push_back(fmt::format("position: {:#}", set.error()));
      }
    }
  }
  // A folder the run made only for its backups goes too (only when it is empty again).
  if (!originals_existed) fs::remove(originals, ec);
  lines.push_back(
      problems.empty()
          ? doctor_check_line(true, "restore", "wallpaper put back as it was before the doctor ran")
          : doctor_check_line(false, "restore", fmt::format("{}", fmt::join(problems, "; "))));
}

}  // namespace

// The padding lines up the details: "fonts" gets 13 spaces after it, while "start with Windows"
// fills all 18 places. A longer name is not cut and only pushes its detail to the right.
std::string doctor_check_line(bool pass, std::string_view name, std::string_view detail) {
  return fmt::format("{} {:<18} {}", pass ? "PASS" : "FAIL", name, detail);
}

// Two tests because the verdict has two places: check lines begin with it, budget lines end with
// it, as in "BUDGET render_4k_ms 1500 limit 1500 FAIL". A new kind of line must use one of these
// forms to count as a failure.
bool is_failed_line(std::string_view line) {
  return line.size() >= 4 && (line.starts_with("FAIL") || line.ends_with(" FAIL"));
}

Status write_probe_json(const fs::path& path, const Json& value) {
  AtomicWriteOptions options;
  // replace_extension changes its object, hence the copy. It adds the dot itself, so
  // "doctor-probe.json" becomes "doctor-probe.json.tmp" in the same folder, where a rename does
  // not cross file systems.
  options.temp = fs::path(path).replace_extension("json.tmp");
  return write_file_atomically(path, json_value_to_text(value), options);
}

TimedRender timed_sample_render(const FontContext& fonts, std::uint32_t width, std::uint32_t height,
                                const fs::path& folder, const Clock& clock) {
  Scene scene = sample_scene(width, height, Template::A);
  scene.today = CivilDate::today(clock);
  // Without starter photos the sample scene's own picture settings stay, and the render is still
  // timed.
  if (const auto photos = load_starter_photos(); !photos.empty()) {
    scene.photo_path = photos.front().path;
    scene.photo_credit = photos.front().credit;
    scene.crop_anchor_x = 0.5f;
  }
  const std::vector<Quote> seed = load_seed_pack();
  // The sample scene's quote never shows: it is replaced by the first starter quote, or by none
  // when the pack is empty.
  scene.quote.reset();
  if (!seed.empty()) scene.quote = seed.front();
  add_sample_events(scene);
  scene.resolutions =
      sample_resolutions(scene.today, default_settings().week_start, Style::Glass, 15);
  return timed_render(scene, fonts, folder / fmt::format("vt-doctor-{}.png", width));
}

std::vector<std::string> run_doctor(bool no_apply, const FontContext* fonts, DoctorEnv& env) {
  std::vector<std::string> lines;
  lines.push_back(fmt::format("Vistane {} doctor", kProgramVersion));
  // Declared at function level because the fonts pointer may point into it until the last render
  // and the apply are done.
  std::optional<FontContext> own_fonts;
  if (!fonts) fonts = &own_fonts.emplace(load_resource_fonts());
  const Settings settings = load_settings();
  const Store store = load_store();
  const Result<fs::path> folder = make_private_folder(env.temp_base);

  {
    // Shows that the data folder can be written by really writing there. Only the write decides
    // the verdict; the probe is removed afterwards and an error in that is ignored.
    const fs::path probe = join_path(data_dir(), "doctor-probe.json");
    const bool written = write_probe_json(probe, Json(1)).has_value();
    std::error_code ec;
    fs::remove(probe, ec);
    lines.push_back(
        doctor_check_line(written, "store",
                          fmt::format("{} \xC2\xB7 {} own quotes, {} events", data_dir().string(),
                                      store.quotes.size(), store.events.size())));
  }
  {
    std::vector<std::string> names;
    for (const FontFace& face : fonts->db()->faces()) {
      if (!face.families.empty() && !face.families.front().empty())
        names.push_back(face.families.front());
    }
    // unique drops only neighbouring duplicates, so the sort must come first. Several faces of one
    // family, such as regular and bold, then give a single name.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    const std::string joined = fmt::format("{}", fmt::join(names, ", "));
    // A text search in the joined list, so a name in the table has to match the font's own
    // spelling, case included.
    const bool all = std::all_of(kFontFamilies.begin(), kFontFamilies.end(), [&](auto family) {
      return joined.find(family) != std::string::npos;
    });
    lines.push_back(doctor_check_line(all, "fonts", joined));
  }
  const std::size_t photos = load_starter_photos().size();
  lines.push_back(doctor_check_line(photos >= 10, "photos",
                                    fmt::format("{} starter photos, credits loaded", photos)));
  const std::size_t quotes = load_seed_pack().size();
  lines.push_back(
      doctor_check_line(quotes >= 70, "quotes", fmt::format("{} in the starter library", quotes)));
  const std::size_t mottos = load_motto_pack().size();
  lines.push_back(doctor_check_line(mottos >= 1, "mottos",
                                    fmt::format("{} in the motto pack (template D)", mottos)));

  WallpaperSystem& desktop = env.desktop;
  const auto monitors = desktop.list_monitors();
  // A failed monitor query costs one FAIL line and does not end the run; the wallpaper lines and
  // the apply are then left out.
  if (!monitors) {
    lines.push_back(doctor_check_line(false, "monitors", fmt::format("{:#}", monitors.error())));
  } else {
    for (const DesktopMonitor& m : *monitors) {
      lines.push_back(doctor_check_line(
          true, "monitor",
          fmt::format("#{} {}x{} work {}x{}{} {}", m.index, m.width, m.height, m.work_width,
                      m.work_height, m.primary ? " primary" : "", m.id)));
    }
  }
  // Kept as an optional because apply_and_restore needs to tell an unknown position from a real
  // one; only the report turns it into "?".
  const std::optional<std::int32_t> position = desktop.get_wallpaper_position();
  if (monitors) {
    const std::string shown_position = position ? fmt::format("{}", *position) : "?";
    for (const DesktopMonitor& m : *monitors) {
      lines.push_back(
          doctor_check_line(true, "wallpaper",
                            fmt::format("#{} position {} {}", m.index, shown_position,
                                        desktop.get_monitor_wallpaper(m.id).value_or(""))));
    }
  }
  const std::optional<std::string> locked = wallpaper_policy_lock(env.registry);
  // A lock gives a FAIL line with its description as the detail, and it also rules out the apply
  // further down.
  lines.push_back(locked ? doctor_check_line(false, "policy", *locked)
                         : doctor_check_line(true, "policy", "wallpaper can be changed"));

  const auto timed = [&](std::uint32_t width, std::uint32_t height) {
    // Without a folder nothing is drawn: the result has time 0 and the folder's error, so the
    // render line fails with the real cause.
    return folder ? timed_sample_render(*fonts, width, height, *folder, env.clock)
                  : TimedRender{0, folder.error()};
  };
  const TimedRender r1080 = timed(1920, 1080);
  lines.push_back(doctor_check_line(!r1080.error, "render 1080p", render_detail(r1080)));
  const TimedRender r4k = timed(3840, 2160);
  lines.push_back(doctor_check_line(!r4k.error, "render 4K", render_detail(r4k)));

  // The three posters share one check line and one budget line, judged by the slowest. With ink at
  // 210 ms and stack and photo both at 260, the report says 260 and names photo.
  DoctorMillis slowest_ms = 0;
  std::string_view slowest = kPosterRuns.front().name;
  std::vector<std::string> problems;
  for (const PosterRun& run : kPosterRuns) {
    const TimedRender r =
        folder ? poster_render(*fonts, run, *folder, env.clock) : TimedRender{0, folder.error()};
    if (r.error) problems.push_back(fmt::format("{}: {:#}", run.name, *r.error));
    // Of equal times the later look wins.
    if (r.elapsed_ms >= slowest_ms) {
      slowest_ms = r.elapsed_ms;
      slowest = run.name;
    }
  }
  lines.push_back(doctor_check_line(
      problems.empty(), "render D 1080p",
      fmt::format("{} ms (slowest: {}) {}", slowest_ms, slowest, fmt::join(problems, "; "))));

  lines.push_back(budget_line("render_d_1080p_ms", slowest_ms, kBudgetPosterMs));
  lines.push_back(budget_line("render_1080p_ms", r1080.elapsed_ms, kBudget1080pMs));
  lines.push_back(budget_line("render_4k_ms", r4k.elapsed_ms, kBudget4kMs));

  // When the apply is skipped, no apply or restore line is written, so asking for no apply does
  // not by itself make the report fail.
  if (!locked && !no_apply && monitors && !monitors->empty()) {
    apply_and_restore(lines, *monitors, position, settings, store, *fonts, folder, env);
  }
  // Must come after apply_and_restore: until the wallpapers are put back, the desktop may still be
  // showing pictures from inside this folder.
  if (folder) {
    std::error_code ec;
    fs::remove_all(*folder, ec);
  }

  // This line and the next two report a state and are passed as true whatever it is, since "off"
  // is a valid choice.
  lines.push_back(doctor_check_line(true, "desktop entry",
                                    desktop_menu_installed(env.registry)
                                        ? "Next wallpaper is on the desktop right-click menu"
                                        : "off"));
  lines.push_back(
      doctor_check_line(true, "start with Windows",
                        registry_get_value(env.registry, kRunKey, kRunValue) ? "on" : "off"));
  lines.push_back(doctor_check_line(true, "screen saver",
                                    env.describe_saver
                                        ? env.describe_saver(store.screensaver_original.has_value())
                                        : "not in this build"));
  lines.push_back(fmt::format(
      "network calls: only the update check of {} (weekly with setting check_updates, or About > "
      "Check for updates)",
      feed_address(FeedEndpoint{})));
  return lines;
}

std::vector<std::string> run_doctor(bool no_apply, const FontContext* fonts) {
  DesktopPlatform& platform = process_desktop_platform();
  ClassicWallpaperSystem desktop(platform);
  std::error_code ec;
  fs::path temp = fs::temp_directory_path(ec);
  // The run still needs a base folder when the system cannot name one.
  if (ec) temp = "/tmp";
  RegistryScreenSaverSystem saver(platform.registry, platform.screen_saver);
  // The environment holds references and the lambda captures the saver by reference, so desktop,
  // saver and platform must outlive the call below, as these locals do.
  DoctorEnv env{
      desktop, platform.registry,
      [&saver](bool store_has_record) { return describe_screen_saver(saver, store_has_record); },
      temp, system_clock()};
  return run_doctor(no_apply, fonts, env);
}

Status doctor_command(bool no_apply) {
  const std::vector<std::string> lines = run_doctor(no_apply);
  for (const std::string& line : lines) fmt::print("{}\n", line);
  // Empties the output buffer so that the whole report is out before the status returns to the
  // caller.
  std::fflush(stdout);
  if (std::any_of(lines.begin(), lines.end(),
                  [](const std::string& l) { return is_failed_line(l); }))
    return fail("doctor found problems");
  return {};
}

}  // namespace vt
