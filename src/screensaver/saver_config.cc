/*
 * Points the user's screen-saver registry values at a given saver and later puts the earlier ones
 * back. sync_screen_saver fills the caller's record before its first write and marks it with
 * `ours` once all writes have succeeded; restore_screen_saver uses that mark to tell whether the
 * selection is still the program's. Both check for policy values before writing, and both change
 * the session's own flag and time-out only after the registry has taken the values.
 */
#include "screensaver/saver_config.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "base/ascii.h"
#include "base/decimal.h"
#include "base/unicode.h"
#include "desktop/registry_values.h"
#include "model/folders.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 4> kPolicyValues = {
    kSaverExeValue, kSaverActiveValue, kSaverTimeoutValue, "ScreenSaverIsSecure"};

// The saver file names that mean the program's own saver, the former product's included.
constexpr std::array<std::string_view, 2> kOwnSaverFiles = {"Vistane.scr", "VistaneClassic.scr"};

template <class Get>
std::optional<std::string> policy_reason(Get&& get) {
  // Existence alone counts: a policy value of "0" blocks as much as "1". The order of the array
  // decides which name is reported.
  for (std::string_view name : kPolicyValues) {
    if (get(kSaverPolicyKey, name)) return fmt::format("Group Policy sets {}", name);
  }
  return std::nullopt;
}

std::string_view without_quotes(std::string_view text) {
  // The size check keeps a lone quote, which is both front and back, from being stripped twice.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text.remove_prefix(1);
    text.remove_suffix(1);
  }
  return text;
}

std::string_view file_name_part(std::string_view path) {
  const auto slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Whether a "SCRNSAVE.EXE" text already names the program's saver.
bool names_own_saver(std::string_view current, std::string_view saver_value) {
  const std::string_view text = without_quotes(trim_white_space(current));
  // The full text is compared first because the saver value may be the program file itself, whose
  // name is not in kOwnSaverFiles. The file name then catches the program's saver in another
  // folder.
  if (ascii_iequals(text, trim_white_space(saver_value))) return true;
  const std::string_view name = file_name_part(text);
  return std::any_of(kOwnSaverFiles.begin(), kOwnSaverFiles.end(),
                     [&](std::string_view own) { return ascii_iequals(name, own); });
}

ScreenSaverOriginal make_record(ScreenSaverSystem& system, std::string_view saver_value) {
  const auto exe = system.saver_sys_get_value(kSaverKey, kSaverExeValue);
  const auto active = system.saver_sys_get_value(kSaverKey, kSaverActiveValue);
  ScreenSaverOriginal record;
  if (exe && names_own_saver(*exe, saver_value)) {
    // Nothing of the user's to bring back but whether the saver was on.
    record.active = active;
    // With exe and timeout left unset, a later restore deletes those two values instead of
    // selecting the program's saver again.
    return record;
  }
  record.exe = exe;
  record.active = active;
  record.timeout = system.saver_sys_get_value(kSaverKey, kSaverTimeoutValue);
  record.session_timeout = system.get_saver_timeout();
  return record;
}

std::optional<std::uint32_t> recorded_seconds(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return parse_u32_decimal(trim_white_space(*text));
}

}  // namespace

std::optional<std::string> RegistryScreenSaverSystem::saver_sys_get_value(std::string_view key,
                                                                          std::string_view name) {
  return registry_get_value(registry_, key, name);
}

bool RegistryScreenSaverSystem::saver_sys_set_value(std::string_view key, std::string_view name,
                                                    std::string_view text) {
  return registry_set_string(registry_, key, name, text);
}

void RegistryScreenSaverSystem::saver_sys_delete_value(std::string_view key,
                                                       std::string_view name) {
  registry_delete_value(registry_, key, name);
}

void RegistryScreenSaverSystem::set_saver_active_timeout(bool active,
                                                         std::optional<std::uint32_t> seconds) {
  (void)parameters_.SetScreenSaveActive(active);
  // Without seconds the session keeps the time-out it has.
  if (seconds) (void)parameters_.SetScreenSaveTimeout(*seconds);
}

std::optional<std::uint32_t> RegistryScreenSaverSystem::get_saver_timeout() {
  return parameters_.GetScreenSaveTimeout();
}

std::optional<std::string> check_saver_policy(ScreenSaverSystem& system) {
  return policy_reason([&](std::string_view key, std::string_view name) {
    return system.saver_sys_get_value(key, name).has_value();
  });
}

std::optional<std::string> saver_policy_reason(Registry& registry) {
  return policy_reason([&](std::string_view key, std::string_view name) {
    return registry_get_value(registry, key, name).has_value();
  });
}

Error saver_managed_error(std::string_view reason) {
  return Error(fmt::format("The screen saver is managed on this PC: {}", reason));
}

std::string short_path(std::string_view path) { return std::string(path); }

std::string saver_exe_value() { return saver_exe_value_for(exe_path_text()); }

std::string saver_exe_value_for(std::string_view program_path) {
  if (program_path.empty()) return {};
  const fs::path program(program_path);
  const fs::path scr = program.parent_path() / "Vistane.scr";
  // The error_code overload does not throw; a file that cannot be examined counts as absent and
  // the program path is used.
  std::error_code ec;
  // symlink_status: a link named like the saver is not the saver.
  if (fs::is_regular_file(fs::symlink_status(scr, ec))) return short_path(scr.string());
  return short_path(program_path);
}

std::uint32_t saver_timeout_seconds(std::uint32_t wait_minutes) {
  if (wait_minutes == 0) return 60;
  // Capping before multiplying also rules out overflow: 5 gives 300, 45 gives 1800.
  return std::min<std::uint32_t>(wait_minutes, 30) * 60;
}

Result<bool> sync_screen_saver(ScreenSaverSystem& system,
                               std::optional<ScreenSaverOriginal>& record, const Settings& before,
                               const Settings& now, std::string_view saver_value) {
  if (!now.screensaver) {
    if (!before.screensaver) return false;
    return restore_screen_saver(system, record);
  }
  // Already on with the same wait: neither the policy nor the registry is looked at, so a saver
  // the user picked meanwhile is not overwritten by an unrelated settings save.
  if (before.screensaver && before.screensaver_wait == now.screensaver_wait) return false;
  if (auto reason = check_saver_policy(system)) return fail(saver_managed_error(*reason));
  // Writing an empty path would leave Windows with no saver to start.
  if (trim_white_space(saver_value).empty())
    return fail("the screen saver cannot be installed: the program file's path is unknown");

  // An existing record holds the user's own values and must survive. Changing the wait from 5 to
  // 10 minutes would otherwise record the program's values as the ones to bring back.
  const bool made_now = !record.has_value();
  if (made_now) record = make_record(system, saver_value);

  const std::string timeout = std::to_string(saver_timeout_seconds(now.screensaver_wait));
  bool written = system.saver_sys_set_value(kSaverKey, kSaverExeValue, saver_value);
  // The call stands before `&& written`, so each value is attempted even when an earlier one
  // failed.
  written = system.saver_sys_set_value(kSaverKey, kSaverActiveValue, "1") && written;
  written = system.saver_sys_set_value(kSaverKey, kSaverTimeoutValue, timeout) && written;
  if (written) {
    record->ours = std::string(saver_value);
    system.set_saver_active_timeout(true, saver_timeout_seconds(now.screensaver_wait));
    return true;
  }
  // `ours` is still unset in a fresh record, so this rollback skips the check for another saver
  // and writes the old values straight back. A record from an earlier sync is left in place.
  if (made_now) (void)restore_screen_saver(system, record);
  return fail("Windows did not accept the screen saver values");
}

Result<bool> restore_screen_saver(ScreenSaverSystem& system,
                                  std::optional<ScreenSaverOriginal>& record) {
  // The policy check precedes taking the record, so a managed PC keeps it for a later try.
  if (auto reason = check_saver_policy(system)) return fail(saver_managed_error(*reason));
  if (!record) return false;
  ScreenSaverOriginal taken = std::move(*record);
  // From here the record is gone on each way out except a failed write, which puts it back below.
  record.reset();

  if (taken.ours) {
    const auto current = system.saver_sys_get_value(kSaverKey, kSaverExeValue);
    // A deleted value reads as empty text, which differs from `ours` and so counts as the user's
    // change.
    if (!ascii_iequals(trim_white_space(current.value_or("")), trim_white_space(*taken.ours)))
      return false;  // the user chose another saver since: theirs stays
  }

  bool written = true;
  const std::array<std::pair<std::string_view, const std::optional<std::string>*>, 3> values = {
      {{kSaverExeValue, &taken.exe},
       {kSaverActiveValue, &taken.active},
       {kSaverTimeoutValue, &taken.timeout}}};
  for (const auto& [name, value] : values) {
    // An unset entry means the value did not exist, so it is deleted rather than written empty.
    // Deletions report no result; only the writes decide success.
    if (*value) {
      written = system.saver_sys_set_value(kSaverKey, name, **value) && written;
    } else {
      system.saver_sys_delete_value(kSaverKey, name);
    }
  }
  if (!written) {
    // This attempt may already have restored the user's exe value. With `ours` still set, a retry
    // would take that for a new choice and drop the record, so the mark is cleared to let the
    // retry write everything.
    taken.ours.reset();
    record = std::move(taken);
    return fail("Windows did not accept the screen saver values that were there before");
  }

  const bool active = taken.active && trim_white_space(*taken.active) == "1";
  auto seconds = recorded_seconds(taken.timeout);
  // The registry text wins: "600" gives 600 seconds. If it is missing or unreadable, the session
  // time-out recorded with it is used; with neither, the session's time-out is left alone.
  if (!seconds) seconds = taken.session_timeout;
  system.set_saver_active_timeout(active, seconds);
  return true;
}

Status apply_saver_settings_change(ScreenSaverSystem& system,
                                   std::optional<ScreenSaverOriginal>& record,
                                   std::optional<ScreenSaverOriginal> saved, bool windows_changed,
                                   const Settings& return_to, const Settings& leaving,
                                   std::string_view saver_value) {
  // Windows still has its old values, so only the record needs to go back.
  if (!windows_changed) {
    record = std::move(saved);
    return {};
  }
  // The roles are swapped: the settings being left count as `before` and those returned to as
  // `now`. The record then ends as the sync leaves it, and `saved` is not used.
  auto undone = sync_screen_saver(system, record, leaving, return_to, saver_value);
  if (!undone) return std::unexpected(undone.error());
  return {};
}

std::string describe_screen_saver(ScreenSaverSystem& system, bool store_has_record) {
  if (auto reason = check_saver_policy(system))
    return fmt::format("locked by policy ({})", *reason);
  const auto active = system.saver_sys_get_value(kSaverKey, kSaverActiveValue);
  const auto exe = system.saver_sys_get_value(kSaverKey, kSaverExeValue);
  // An active saver without a record is reported as off, since the program did not set it up.
  if (active == "1" && store_has_record && exe && !exe->empty()) {
    const auto seconds =
        recorded_seconds(system.saver_sys_get_value(kSaverKey, kSaverTimeoutValue)).value_or(0);
    // Whole minutes, rounded down: 90 seconds shows as 1, and an unreadable time-out as 0.
    return fmt::format("on: {}, after {} min", *exe, seconds / 60);
  }
  return "off";
}

}  // namespace vt
