// The diagnostics: one pass over everything the wallpaper depends on (the data folder, the
// fonts, photos and quote packs, the monitors, the policy, the drawing speed against fixed
// budgets, a full apply that is then undone, and the three system entries), reported as plain
// lines of text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "desktop/wallpaper_system.h"
#include "model/json_value.h"
#include "platform/registry.h"
#include "render/text/font_context.h"

namespace vt {

// The budgets, in milliseconds; a time strictly below passes.
inline constexpr std::uint64_t kBudget1080pMs = 400;
inline constexpr std::uint64_t kBudget4kMs = 1500;
inline constexpr std::uint64_t kBudgetPosterMs = 400;

__extension__ typedef unsigned __int128 DoctorMillis;

struct TimedRender {
  DoctorMillis elapsed_ms = 0;
  std::optional<Error> error;
};

// What one run reaches outside the data files.
struct DoctorEnv {
  WallpaperSystem& desktop;
  Registry& registry;
  // The screen-saver line, told whether the Store holds the user's saved saver values.
  std::function<std::string(bool store_has_record)> describe_saver;
  // The system's temporary folder: the run's one private folder is made inside it.
  std::filesystem::path temp_base;
  const Clock& clock;
};

// "{PASS|FAIL} {name padded to 18} {detail}".
std::string doctor_check_line(bool pass, std::string_view name, std::string_view detail);
// A line of at least four characters that begins with "FAIL" or ends with " FAIL".
bool is_failed_line(std::string_view line);

// Writes the JSON text of the value through a "json.tmp" sibling and a rename.
Status write_probe_json(const std::filesystem::path& path, const Json& value);

// A template A sample picture of that size, drawn, written as "vt-doctor-{width}.png" into
// `folder` and deleted; the time covers all of it.
TimedRender timed_sample_render(const FontContext& fonts, std::uint32_t width, std::uint32_t height,
                                const std::filesystem::path& folder,
                                const Clock& clock = system_clock());

// The report; never fails. Without fonts, the resources' fonts are loaded for this run.
std::vector<std::string> run_doctor(bool no_apply, const FontContext* fonts, DoctorEnv& env);
// The same over this process's desktop, registry, screen saver, temporary folder and clock.
std::vector<std::string> run_doctor(bool no_apply, const FontContext* fonts = nullptr);

// Prints the report, one line each, then "doctor found problems" when a line failed.
Status doctor_command(bool no_apply);

}  // namespace vt
