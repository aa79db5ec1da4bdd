// The current user's screen-saver settings following Settings.screensaver: recording the saver
// the user had, pointing Windows at the program's own saver with the chosen waiting time, and
// putting the user's values back, but only while the program's saver is still the one selected.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "model/settings.h"
#include "model/store.h"
#include "platform/registry.h"
#include "platform/system_parameters.h"

namespace vt {

inline constexpr std::string_view kSaverKey = "Control Panel\\Desktop";
inline constexpr std::string_view kSaverPolicyKey =
    "Software\\Policies\\Microsoft\\Windows\\Control Panel\\Desktop";
inline constexpr std::string_view kSaverExeValue = "SCRNSAVE.EXE";
inline constexpr std::string_view kSaverActiveValue = "ScreenSaveActive";
inline constexpr std::string_view kSaverTimeoutValue = "ScreenSaveTimeOut";

// The screen-saver registry values and the system's own active flag and waiting time, which
// Windows keeps apart from the registry.
class ScreenSaverSystem {
 public:
  virtual ~ScreenSaverSystem() = default;

  virtual std::optional<std::string> saver_sys_get_value(std::string_view key,
                                                         std::string_view name) = 0;
  virtual bool saver_sys_set_value(std::string_view key, std::string_view name,
                                   std::string_view text) = 0;
  virtual void saver_sys_delete_value(std::string_view key, std::string_view name) = 0;
  // The active flag, then the time-out when one is given; announced to other programs only,
  // not written to the user profile (the registry values above are written separately).
  virtual void set_saver_active_timeout(bool active, std::optional<std::uint32_t> seconds) = 0;
  virtual std::optional<std::uint32_t> get_saver_timeout() = 0;
};

// Over the current user's registry and the system parameters.
class RegistryScreenSaverSystem final : public ScreenSaverSystem {
 public:
  RegistryScreenSaverSystem(Registry& registry, ScreenSaverParameters& parameters)
      : registry_(registry), parameters_(parameters) {}

  std::optional<std::string> saver_sys_get_value(std::string_view key,
                                                 std::string_view name) override;
  bool saver_sys_set_value(std::string_view key, std::string_view name,
                           std::string_view text) override;
  void saver_sys_delete_value(std::string_view key, std::string_view name) override;
  void set_saver_active_timeout(bool active, std::optional<std::uint32_t> seconds) override;
  std::optional<std::uint32_t> get_saver_timeout() override;

 private:
  Registry& registry_;
  ScreenSaverParameters& parameters_;
};

// "Group Policy sets {}" naming the first screen-saver policy value that exists, or none.
std::optional<std::string> check_saver_policy(ScreenSaverSystem& system);
std::optional<std::string> saver_policy_reason(Registry& registry);
// "The screen saver is managed on this PC: {}".
Error saver_managed_error(std::string_view reason);

// The short (8.3) form of a path; this platform has none, so the path itself.
std::string short_path(std::string_view path);
// What "SCRNSAVE.EXE" gets: "Vistane.scr" beside the program when it is a plain file, else the
// program file itself; empty when the program's path is unknown.
std::string saver_exe_value();
// The same for a given program path.
std::string saver_exe_value_for(std::string_view program_path);

// The "ScreenSaveTimeOut" seconds for a waiting time in minutes: at most 30 minutes, and one
// minute for 0.
std::uint32_t saver_timeout_seconds(std::uint32_t wait_minutes);

// Makes Windows follow the new settings' screensaver and screensaver_wait; `record` is the
// store's screensaver_original. True when Windows was changed.
Result<bool> sync_screen_saver(ScreenSaverSystem& system,
                               std::optional<ScreenSaverOriginal>& record, const Settings& before,
                               const Settings& now, std::string_view saver_value);
// Puts the recorded values back (taking the record out of the store). True when it wrote them;
// false without a record, or when the user has picked another saver since (record dropped).
Result<bool> restore_screen_saver(ScreenSaverSystem& system,
                                  std::optional<ScreenSaverOriginal>& record);
// Undoes a settings save's screen-saver step: with `windows_changed` the step is run back from
// `leaving` to `return_to`; otherwise the record gets its saved copy again.
Status apply_saver_settings_change(ScreenSaverSystem& system,
                                   std::optional<ScreenSaverOriginal>& record,
                                   std::optional<ScreenSaverOriginal> saved, bool windows_changed,
                                   const Settings& return_to, const Settings& leaving,
                                   std::string_view saver_value);

// One line for the diagnostics: "locked by policy ({})", "on: {}, after {} min" or "off".
std::string describe_screen_saver(ScreenSaverSystem& system, bool store_has_record);

}  // namespace vt
